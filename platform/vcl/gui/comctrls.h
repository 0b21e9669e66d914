// Page control with tab sheets, and the status bar with its panels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/gui/controls.h"
#include "platform/vcl/gui/stdctrls.h"

namespace vcl {

class TPageControl;

// One page of a page control; its caption is the tab's text. Its parent is the page control.
class TTabSheet : public TWinControl {
 public:
  explicit TTabSheet(TComponent* owner);

  TPageControl* PageControl() const;
  void SetPageControl(TPageControl* pageControl);
  int PageIndex() const;
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool value);

 protected:
  void TextChanged() override;
  void BoundsChanged() override;
  void VisibleChanged() override {}

 private:
  bool tabVisible_ = true;
};

// Tabs over pages; the first sheet is active unless ActivePage says otherwise.
class TPageControl : public TWinControl {
 public:
  explicit TPageControl(TComponent* owner);

  int PageCount() const;
  TTabSheet* Pages(int index) const;
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);

  // A user's change of the active page.
  TNotifyEvent OnChange;

 protected:
  void ChildInserted(TControl* child) override;
  void ChildRemoved(TControl* child) override;

 private:
  friend class TTabSheet;
  void SheetCaptionChanged(TTabSheet* sheet);
  void SheetVisibilityChanged(TTabSheet* sheet);
  std::vector<TTabSheet*> sheets_;
  bool changing_ = false;
};

enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

class TStatusBar;

class TStatusPanel : public TObject {
 public:
  explicit TStatusPanel(TStatusBar& owner) : owner_(owner) {}
  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  int Width() const { return width_; }
  void SetWidth(int width);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  TStatusPanelBevel Bevel() const { return bevel_; }
  void SetBevel(TStatusPanelBevel b);

 private:
  TStatusBar& owner_;
  std::string text_;
  int width_ = 50;
  TAlignment alignment_ = taLeftJustify;
  TStatusPanelBevel bevel_ = pbLowered;
};

class TStatusPanels : public TObject {
 public:
  explicit TStatusPanels(TStatusBar& owner) : owner_(owner) {}
  int Count() const { return static_cast<int>(panels_.size()); }
  TStatusPanel& Items(int index) const;
  TStatusPanel& operator[](int index) const { return Items(index); }
  TStatusPanel& Add();
  void Clear();

 private:
  TStatusBar& owner_;
  std::vector<std::unique_ptr<TStatusPanel>> panels_;
};

// A bar of panels along the bottom of its parent (Align alBottom, 19 pixels high). Each panel is
// its Width wide; the last one reaches to the bar's right end.
class TStatusBar : public TWinControl {
 public:
  explicit TStatusBar(TComponent* owner);
  ~TStatusBar() override;

  TStatusPanels& Panels() { return *panels_; }
  const TStatusPanels& Panels() const { return *panels_; }
  bool SimplePanel() const { return simplePanel_; }
  void SetSimplePanel(bool value);
  const std::string& SimpleText() const { return simpleText_; }
  void SetSimpleText(const std::string& text);
  bool SizeGrip = true;

  // A panel changed: draw again.
  void PanelsChanged();
  // Where the text of panel `index` is drawn (and clipped), in the bar's pixels; the simple
  // panel's when SimplePanel is set.
  TRect PanelTextRect(int index) const;

 private:
  std::unique_ptr<TStatusPanels> panels_;
  bool simplePanel_ = false;
  std::string simpleText_;
};

}  // namespace vcl
