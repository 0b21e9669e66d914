// The protocol components' hidden windows: the engine's notices become the component's events.
#include "transfer/protocol_window.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "platform/vcl/core/application_hooks.h"
#include "platform/win/messages.h"
#include "transfer/protocol.h"
#include "transfer/transfer_state.h"

namespace {

constexpr const char* kClassName = "awMsgHandler";

// One process-wide list of window and component pairs, searched from the start on every message.
std::vector<std::pair<win::HWND, TApdCustomProtocol*>>& WindowTable() {
  static std::vector<std::pair<win::HWND, TApdCustomProtocol*>> table;
  return table;
}

// Null for a window that is not, or no longer, in the table.
TApdCustomProtocol* ComponentOf(win::HWND window) {
  for (const auto& [w, c] : WindowTable())
    if (w == window) return c;
  return nullptr;
}

}  // namespace

struct TProtocolWindowProc {
  // The return value is the answer SendNotice receives on the engine side. It is -1 for a message
  // outside the known notices.
  static win::LRESULT Handle(TApdCustomProtocol& p, win::UINT msg, win::WPARAM wParam) {
    switch (msg) {
      case XFR_STATUS:
        p.FireProtocolStatus(static_cast<std::uint16_t>(wParam));
        return 0;
      case XFR_LOG:
        p.FireProtocolLog(static_cast<std::uint16_t>(wParam));
        return 0;
      case XFR_NEXTFILE: {
        TPassString name;
        p.FireNextFile(name);
        // An empty name means no next file, and an over-long name is refused too. Answering 1
        // tells AskNextFile that the name is now in PathName.
        if (name.empty() || name.size() > kMaxPathLength) return 0;
        p.State().PathName = name;
        return 1;
      }
      case XFR_ACCEPTFILE: {
        bool accept = false;
        TPassString name = p.State().PathName;
        p.FireAcceptFile(accept, name);
        // The handler's name replaces PathName only when the file is accepted and a name was
        // already there.
        if (accept && !p.State().PathName.empty()) p.State().PathName = name;
        return accept ? 1 : 0;
      }
      case XFR_FINISH:
        p.FireProtocolFinish(static_cast<std::int32_t>(wParam));
        return 0;
      case XFR_RESUME: {
        // Only the low byte of wParam carries the action.
        TWriteFailAction resume = static_cast<TWriteFailAction>(wParam & 0xFF);
        p.FireResume(resume);
        return resume;
      }
      case XFR_ERROR:
        p.FireProtocolError(static_cast<std::int32_t>(wParam));
        return 0;
      default:
        return -1;
    }
  }

  static win::LRESULT Proc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
    TApdCustomProtocol* p = ComponentOf(hwnd);
    // Anything outside XFR_STATUS through XFR_ERROR goes to the default procedure. This includes
    // XFR_CANCEL, which lies just below that range.
    if (p == nullptr || msg < XFR_STATUS || msg > XFR_ERROR)
      return win::DefWindowProc(hwnd, msg, wParam, lParam);
    try {
      return Handle(*p, msg, wParam);
    } catch (...) {
      // An event handler's failure is shown like any other on the main thread; the engine, which
      // may have sent the notice from inside a step, carries on.
      vcl::HandleException(std::current_exception());
      return 0;
    }
  }
};

namespace transfer_internal {

win::HWND CreateProtocolWindow(TApdCustomProtocol* component) {
  // The class is registered once per process. A class of that name that already exists is used as
  // it is.
  static const bool registered = [] {
    win::WNDCLASS existing;
    if (win::GetClassInfo(kClassName, &existing)) return true;
    win::WNDCLASS wc;
    wc.lpszClassName = kClassName;
    wc.lpfnWndProc = &TProtocolWindowProc::Proc;
    return win::RegisterClass(wc) != 0;
  }();
  // A failed registration is remembered, so every later call returns 0.
  if (!registered) return 0;
  const win::HWND window = win::CreateWindow(kClassName, "");
  // Only windows actually created enter the table.
  if (window != 0) WindowTable().emplace_back(window, component);
  return window;
}

void DestroyProtocolWindow(win::HWND window) {
  auto& table = WindowTable();
  // The entry is removed before the window is destroyed, so messages sent during destruction find
  // no component and take the default path.
  table.erase(
      std::remove_if(table.begin(), table.end(), [window](const auto& e) { return e.first == window; }),
      table.end());
  if (window != 0) win::DestroyWindow(window);
}

}  // namespace transfer_internal
