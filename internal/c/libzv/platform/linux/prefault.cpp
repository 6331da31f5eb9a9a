// Page faults of fresh buffers taken ahead on helper threads: each buffer is populated (made resident
// and writable, its contents untouched) in 2 MB steps from its end towards its start, while its writer
// fills it from the start, so the writer meets fewer and fewer faults. MADV_POPULATE_WRITE never writes
// to the memory, so it can race with the writer; a buffer freed meanwhile is cancelled, and a step
// already under way on it only fails (or populates pages of whatever is mapped there now, unchanged).
#include "../platform.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <sys/mman.h>
#include <thread>

namespace {

struct range {
    uintptr_t start, end; // what is left to populate
    const void *memory;   // the buffer it belongs to
};

// The helpers' queue, guarded by its mutex. The helpers start with the first request and wait on the
// queue until the process ends, so none of it is ever destroyed (a condition variable destroyed at exit
// would wait for its waiters).
struct request_queue {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<range> ranges;
};
request_queue *const queue = new request_queue;
bool helpers_started = false; // guarded by queue->mutex

constexpr int helper_count = 2;
constexpr uintptr_t step = uintptr_t(2) << 20;
constexpr uintptr_t page = 4096;

void helper() {
    for (;;) {
        range r;
        {
            std::unique_lock<std::mutex> lock(queue->mutex);
            queue->ready.wait(lock, [] { return !queue->ranges.empty(); });
            r = queue->ranges.front();
            // The helpers share each request: one takes its top step, the rest stays queued.
            uintptr_t from = r.end - r.start > step ? r.end - step : r.start;
            queue->ranges.pop_front();
            // The rest goes to the back: buffers written side by side (a JPEG's component planes)
            // are populated side by side.
            if (from > r.start) queue->ranges.push_back({r.start, from, r.memory});
            r.start = from;
        }
        if (madvise(reinterpret_cast<void *>(r.start), r.end - r.start, MADV_POPULATE_WRITE) != 0) {
            // Unmapped or not populatable: drop what is left of this request.
            platform_prefault_cancel(r.memory);
        }
    }
}

} // namespace

void platform_prefault_soon(void *memory, size_t bytes) {
    uintptr_t start = (reinterpret_cast<uintptr_t>(memory) + page - 1) & ~(page - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(memory) + bytes) & ~(page - 1);
    if (end <= start) return;
    std::lock_guard<std::mutex> lock(queue->mutex);
    if (!helpers_started) {
        helpers_started = true;
        for (int i = 0; i < helper_count; i++) std::thread(helper).detach();
    }
    queue->ranges.push_back({start, end, memory});
    queue->ready.notify_all();
}

void platform_prefault_cancel(const void *memory) {
    std::lock_guard<std::mutex> lock(queue->mutex);
    for (auto i = queue->ranges.begin(); i != queue->ranges.end();)
        i = i->memory == memory ? queue->ranges.erase(i) : i + 1;
}
