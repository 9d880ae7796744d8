// Built with -mavx2 (CMakeLists.txt): called only where the processor has AVX2 (quickhash.cpp).
#if defined(__x86_64__)
#define QUICKHASH_FORM avx2
#include "quickhashbody.h"
#endif
