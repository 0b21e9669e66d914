// errno -> the Win32 error codes the engine expects from the serial layer.
#pragma once

#include "platform/win/types.h"

namespace win::comm_internal {

DWORD Win32ErrorFromErrno(int err);

}  // namespace win::comm_internal
