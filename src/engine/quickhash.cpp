#include "quickhash.h"

#define QUICKHASH_FORM everywhere
#include "quickhashbody.h"

namespace twinsift::matching {

#if defined(__x86_64__)
namespace avx2 {
void Hash(const void* data, std::size_t size, std::uint64_t out[2]);
void Reset(void* state);
void Update(void* state, const void* data, std::size_t size);
void Digest(const void* state, std::uint64_t out[2]);
}  // namespace avx2
#endif

namespace {

constexpr QuickHashing kEverywhere{everywhere::Hash, everywhere::Reset, everywhere::Update, everywhere::Digest};
#if defined(__x86_64__)
constexpr QuickHashing kAvx2{avx2::Hash, avx2::Reset, avx2::Update, avx2::Digest};
#endif

bool HasAvx2()
{
#if defined(__x86_64__)
    // Asks the processor and whether the system saves its AVX registers.
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace

const QuickHashing& QuickHashingHere()
{
#if defined(__x86_64__)
    static const QuickHashing& chosen = HasAvx2() ? kAvx2 : kEverywhere;
    return chosen;
#else
    return kEverywhere;
#endif
}

int QuickHashingForms(const QuickHashing* forms[2])
{
    forms[0] = &kEverywhere;
#if defined(__x86_64__)
    if (HasAvx2()) {
        forms[1] = &kAvx2;
        return 2;
    }
#endif
    return 1;
}

}  // namespace twinsift::matching
