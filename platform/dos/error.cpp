// DOS error codes of Linux errno values, and the seam through which tests make a kind of file call
// fail (a failing disk, a refused lock) without any change in the callers.
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/dos/internal.h"

namespace dos {
namespace {

// Errno translation is a linear search of a constant table. The test seam keeps process-wide state
// that is consulted in two ways: a failure armed per kind of call, and one counter of changing
// calls that sets off a fault at a chosen count.
struct ErrnoCode {
  int error;
  uint16_t code;
};

constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, kErrFileNotFound},
    {ENOTDIR, kErrPathNotFound},
    {ENAMETOOLONG, kErrPathNotFound},
    {ELOOP, kErrPathNotFound},
    {EMFILE, kErrTooManyOpenFiles},
    {ENFILE, kErrTooManyOpenFiles},
    {EACCES, kErrAccessDenied},
    {EPERM, kErrAccessDenied},
    {EISDIR, kErrAccessDenied},
    {ENOTEMPTY, kErrAccessDenied},
    {EBUSY, kErrAccessDenied},
    {ETXTBSY, kErrAccessDenied},
    {EBADF, kErrInvalidHandle},
    {ENOMEM, kErrNotEnoughMemory},
    {ENODEV, kErrInvalidDrive},
    {EXDEV, kErrNotSameDevice},
    {EROFS, kErrWriteProtect},
    {EIO, kErrGeneralFailure},
    {EAGAIN, kErrLockViolation},
    {ENOLCK, kErrSharingBufferExceeded},
    {EEXIST, kErrFileExists},
    {ENOSPC, kErrDiskFull},
    {EFBIG, kErrDiskFull},
    {EDQUOT, kErrDiskFull},
    {EINVAL, kErrInvalidFunction},
    {ENOSYS, kErrInvalidFunction},
};

struct Failure {
  bool armed = false;
  uint16_t error = 0;
  long callsBefore = 0;  // calls that still succeed before the failures begin
};

// The array is sized from kDelete, which must stay the highest enumerator; a higher one would
// index past gFailures.
constexpr size_t kFailPoints = static_cast<size_t>(FailPoint::kDelete) + 1;
std::array<Failure, kFailPoints> gFailures;

Fault gFault = Fault::kNone;
long gFaultAt = 0;
long gChangingCalls = 0;

}  // namespace

uint16_t ErrorFromErrno(int error) {
  for (const ErrnoCode& entry : kErrnoCodes) {
    if (entry.error == error) return entry.code;
  }
  // Any unlisted value ends here, 0 included, so the result never means success.
  return kErrGeneralFailure;
}

void SetFailureForTesting(FailPoint point, uint16_t error, long afterCalls) {
  gFailures[static_cast<size_t>(point)] = Failure{true, error, afterCalls < 0 ? 0 : afterCalls};
}

void ClearFailuresForTesting() { gFailures.fill(Failure{}); }

void SetFaultForTesting(Fault fault, long atCall) {
  // A count of zero or less disarms the fault. The counter is not reset here, so atCall counts
  // from the last reset.
  gFault = atCall > 0 ? fault : Fault::kNone;
  gFaultAt = atCall;
}

long ChangingCallsForTesting() { return gChangingCalls; }
void ResetChangingCallsForTesting() { gChangingCalls = 0; }

namespace detail {

uint16_t injectedFailure(FailPoint point) {
  Failure& failure = gFailures[static_cast<size_t>(point)];
  if (!failure.armed) return 0;
  // With callsBefore at 2, two calls return 0, then the third and all later ones return the error
  // until the point is cleared or rearmed.
  if (failure.callsBefore > 0) {
    --failure.callsBefore;
    return 0;
  }
  return failure.error;
}

bool countChangingCall() {
  ++gChangingCalls;
  if (gFault == Fault::kNone || gChangingCalls < gFaultAt) return false;
  if (gFault == Fault::kKill) kill(getpid(), SIGKILL);
  // Equality stops the process once; after it is continued, later calls pass. Disk full instead
  // holds from call gFaultAt onward.
  if (gFault == Fault::kStop && gChangingCalls == gFaultAt) kill(getpid(), SIGSTOP);
  return gFault == Fault::kDiskFull;
}

}  // namespace detail
}  // namespace dos
