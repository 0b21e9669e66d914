// The engine alone as a program: opens a port through the dispatcher and reads every arrival with
// GetBlock, either in an event handler on the dispatcher thread or, with --window, in a window
// handler on the main thread (one blocking send per notice, the road the programs' ports take).
// Nothing is shown. Run under bench/line_load to count its CPU and system calls per line.
//   engine_reader [--window] DEVICE
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/dispatcher/triggers.h"
#include "engine/dispatcher/win32_dispatcher.h"
#include "platform/win/messages.h"

namespace {

TApdWin32Dispatcher* gPort = nullptr;
std::uint8_t gBuffer[DispatchBufferSize];

void Take(win::UINT msg, win::UINT count) {
  if (msg == TRG_AVAIL) gPort->GetBlock(gBuffer, static_cast<std::int32_t>(count));
}

struct EventReader {
  void OnTrigger(win::UINT msg, win::UINT wParam, win::LPARAM) { Take(msg, wParam); }
};

win::LRESULT ReaderProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  if (msg == TRG_AVAIL) {
    Take(msg, static_cast<win::UINT>(wParam));
    return 0;
  }
  return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  bool window = argc == 3 && std::strcmp(argv[1], "--window") == 0;
  if (argc != (window ? 3 : 2)) {
    std::fprintf(stderr, "usage: engine_reader [--window] DEVICE\n");
    return 2;
  }
  win::SetMainThread();
  TApdWin32Dispatcher port(nullptr);
  gPort = &port;
  std::int32_t r = port.OpenPort(argv[argc - 1], 115200, 0, 8, 1, 4096, 4096, dopDTROn | dopRTSOn);
  if (r != 0) {
    std::fprintf(stderr, "engine_reader: open failed (%d)\n", r);
    return 1;
  }
  EventReader reader;
  if (window) {
    win::WNDCLASS wc;
    wc.lpszClassName = "engineReader";
    wc.lpfnWndProc = &ReaderProc;
    win::RegisterClass(wc);
    // The first window handler is the port's own window, served once the port says it wants
    // notices.
    port.RegisterWndHandler(win::CreateWindow("engineReader", ""));
    port.UpdateHandlerFlags(fuEnablePort);
  } else {
    port.RegisterEventHandler(TTriggerEventHandler::Of<&EventReader::OnTrigger>(&reader));
  }
  port.SetAvailLength(1);
  return win::RunMessageLoop();  // ends with the process (line_load stops it)
}
