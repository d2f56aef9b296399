#pragma once
// Whether another thread of this process is blocked in the kernel: a test that must act
// while a call waits (a read for its first byte, a wait for an event) waits for that
// instead of sleeping a guessed while.

#include <sys/types.h>

namespace kt::testing {

// The kernel's id of the calling thread.
pid_t CurrentThreadId();

// True while thread `tid` of this process sleeps in the kernel.
bool ThreadIsBlocked(pid_t tid);

} // namespace kt::testing
