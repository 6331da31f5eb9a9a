// stb_image's implementation, compiled once for the whole runtime. Debian ships it as a header only
// here; linking its shared library as well would give two copies.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
