// How many times longer than a plain build a sanitizer build may take for work bound by processing
// speed, such as draining a full receive queue.
#pragma once

namespace vtest {

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VTEST_THREAD_SANITIZER 1
#endif
#if __has_feature(address_sanitizer)
#define VTEST_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define VTEST_THREAD_SANITIZER 1
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VTEST_ADDRESS_SANITIZER 1
#endif

#if defined(VTEST_THREAD_SANITIZER)
inline constexpr int kSlowdown = 5;
#elif defined(VTEST_ADDRESS_SANITIZER)
inline constexpr int kSlowdown = 3;
#else
inline constexpr int kSlowdown = 1;
#endif

} // namespace vtest
