// A screen buffer over a screen that records what the buffer asks of its window.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classicterm/buffer.h"

struct RecordingScreen : TBufferScreen {
  struct Scroll {
    int dx, dy;
    TPixelRect rect;
  };
  std::vector<TPixelRect> invalidated;  // whole client: {-1, -1, -1, -1}
  std::vector<Scroll> scrolls;
  std::vector<std::pair<std::uint32_t, std::int32_t>> statuses;
  std::vector<std::uint16_t> errors;
  int repaints = 0;
  bool record = true;

  void Invalidate(const TPixelRect* rect, bool) override {
    if (record) invalidated.push_back(rect != nullptr ? *rect : TPixelRect{-1, -1, -1, -1});
  }
  void ScrollContent(int dx, int dy, const TPixelRect& rect) override {
    if (record) scrolls.push_back({dx, dy, rect});
  }
  void RepaintNow() override { ++repaints; }
  void PostStatus(std::uint32_t w, std::int32_t l) override {
    if (record) statuses.emplace_back(w, l);
  }
  void MoveCaret(int, int) override {}
  void SetScrollRange(bool, int, int, bool) override {}
  void SetScrollPos(bool, int, bool) override {}
  void ReportError(std::uint16_t code, std::int32_t) override { errors.push_back(code); }
};

// A buffer of `rows` x `cols` cells (page `page`) in a window of 8 x 12 pixel cells showing
// visRows x visCols of them.
inline void Shape(TBuffer& b, int rows, int cols, int page, int visRows, int visCols) {
  ASSERT_EQ(b.SetSize(static_cast<std::uint16_t>(rows), static_cast<std::uint16_t>(cols),
                      static_cast<std::uint16_t>(page)),
            0);
  b.SetClientSize(static_cast<std::uint16_t>(visCols * 8), static_cast<std::uint16_t>(visRows * 12));
  b.SetCellSize(12, 8);
}

inline void Feed(TBuffer& b, const std::string& bytes) {
  for (char c : bytes) b.ProcessChar(static_cast<std::uint8_t>(c));
}

// Row `row` of the grid without trailing blanks.
inline std::string RowText(const TBuffer& b, int row) {
  std::string s(b.Chars.begin() + row * b.ColCount, b.Chars.begin() + (row + 1) * b.ColCount);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}
