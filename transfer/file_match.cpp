// The search for the file to send: the next match of the state's mask.
#include "engine/errors/error_codes.h"
#include "platform/rtl/io_result.h"
#include "transfer/transfer_state.h"

namespace {

constexpr int kSendAttributes = rtl::faReadOnly | rtl::faHidden | rtl::faSysFile | rtl::faArchive;

void CloseSearch(TransferState& state) {
  rtl::FindClose(state.SearchRec);
  state.SearchOpen = false;
}

}  // namespace

bool FindNextMatch(TransferState& state, std::string& name) {
  if (state.SearchMask.empty()) {
    ReportTransferError(state, ecNoSearchMask);
    return false;
  }
  int r;
  if (state.FindingFirst) {
    r = rtl::FindFirst(state.SearchMask, kSendAttributes, state.SearchRec);
    state.SearchOpen = true;
    if (r == rtl::ioNoMoreFiles) {
      ReportTransferError(state, ecNoMatchingFiles);
      name.clear();
      CloseSearch(state);
      return false;
    }
    state.FindingFirst = false;
  } else {
    r = rtl::FindNext(state.SearchRec);
  }
  if (r != 0) {
    if (r == rtl::ioPathNotFound) {
      ReportTransferError(state, ecDirNotFound);
    } else if (r != rtl::ioNoMoreFiles) {
      ReportTransferError(state, -r);
    }
    name.clear();
    CloseSearch(state);
    return false;
  }
  // The mask's folder with the found name; a bare name when the mask has no folder.
  const std::size_t slash = state.SearchMask.rfind('/');
  name = slash == std::string::npos ? state.SearchRec.Name
                                    : state.SearchMask.substr(0, slash + 1) + state.SearchRec.Name;
  return true;
}
