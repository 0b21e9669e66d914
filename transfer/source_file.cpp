// The file being sent: opened read-only, read through an 8 KB window, closed.
#include <algorithm>
#include <cstring>

#include "engine/errors/error_codes.h"
#include "transfer/transfer_state.h"

void OpenSourceFile(TransferState& state) {
  state.ProtocolError = 0;
  if (state.FileOpen) return;
  if (state.PathName.empty()) {
    ReportTransferError(state, ecFileNotFound);
    return;
  }
  state.FileBuffer = std::make_unique<std::uint8_t[]>(kWindowSize);
  const int r = state.WorkFile.OpenRead(state.PathName);
  if (r != 0) {
    ReportTransferError(state, -r);
    state.FileBuffer.reset();
    return;
  }
  // The size is taken at the open; the send covers that many bytes at most.
  state.SrcFileLen = state.WorkFile.Size();
  state.BytesRemaining = state.SrcFileLen.load();
  state.Hooks.Status(state, 0);
  state.SrcFileDate = state.WorkFile.Date();
  state.StartOfs = state.EndOfs = state.LastOfs = state.FileOfs = 0;
  state.EndPending = false;
  state.FileOpen = true;
}

bool ReadSourceBlock(TransferState& state, std::uint8_t* block, std::uint32_t& size) {
  const std::int64_t fileLen = state.SrcFileLen.load();
  if (state.FileOfs >= fileLen) {
    size = 0;
    return true;
  }
  if (state.FileOfs > state.EndOfs || state.FileOfs < state.LastOfs) state.EndOfs = state.FileOfs;
  if (state.FileOfs + size > state.EndOfs) {
    // Once the window holds the end of the file, only the bytes before it are data: the filling
    // after them is never kept, and reading goes on from where the data ended.
    const std::int64_t dataEnd = state.EndPending ? std::min(state.EndOfDataOfs, state.EndOfs) : state.EndOfs;
    const std::int64_t keep = std::max<std::int64_t>(dataEnd - state.FileOfs, 0);
    std::uint8_t* buffer = state.FileBuffer.get();
    if (keep > 0)
      std::memmove(buffer, buffer + (state.FileOfs - state.StartOfs), static_cast<std::size_t>(keep));
    const std::int64_t readFrom = state.FileOfs + keep;
    const std::size_t want = kWindowSize - static_cast<std::size_t>(keep);
    const std::size_t ask = static_cast<std::size_t>(std::clamp<std::int64_t>(fileLen - readFrom, 0, want));
    std::size_t got = 0;
    int r = state.WorkFile.Seek(readFrom);
    if (r == 0) r = state.WorkFile.BlockRead(buffer + keep, ask, got);
    if (r != 0) {
      ReportTransferError(state, -r);
      size = 0;
      return true;
    }
    state.StartOfs = state.FileOfs;
    state.EndOfs = state.FileOfs + kWindowSize;
    if (got < want) {
      // A file cut short while it is sent ends where its data ends.
      state.EndOfDataOfs = state.StartOfs + keep + static_cast<std::int64_t>(got);
      std::memset(buffer + keep + got, 0x1A, want - got);
      state.EndPending = true;
    } else {
      state.EndPending = false;
    }
  }
  std::memcpy(block, state.FileBuffer.get() + (state.FileOfs - state.StartOfs), size);
  state.LastOfs = state.FileOfs;
  if (state.EndPending && state.FileOfs + size >= state.EndOfDataOfs) {
    size = static_cast<std::uint32_t>(state.EndOfDataOfs - state.FileOfs);
    return true;
  }
  return false;
}

void CloseSourceFile(TransferState& state) {
  if (!state.FileOpen) return;
  state.WorkFile.Close();
  state.FileBuffer.reset();
  state.FileOpen = false;
}
