// errno -> the Win32 error codes the engine expects from the serial layer.
#pragma once

#include "platform/win/types.h"

namespace win::comm_internal {

DWORD Win32ErrorFromErrno(int err);

// The device has gone (hung up, unplugged): no write to it can succeed any more.
bool ErrnoMeansDeviceGone(int err);

}  // namespace win::comm_internal
