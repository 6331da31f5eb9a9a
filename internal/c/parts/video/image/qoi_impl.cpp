// The one translation unit that compiles the QOI decoder.
#define QOI_IMPLEMENTATION
#include <qoi.h>
