// String lists: the Items of combo boxes and the like. Strings are bytes in the code page.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/core/component.h"

namespace vcl {

class TStrings : public TObject {
 public:
  virtual int Count() const = 0;
  virtual std::string Get(int index) const = 0;
  virtual void Put(int index, const std::string& s) = 0;
  virtual void Insert(int index, const std::string& s) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;

  std::string operator[](int index) const { return Get(index); }
  int Add(const std::string& s) {
    Insert(Count(), s);
    return Count() - 1;
  }
  int IndexOf(const std::string& s) const;
  void Assign(const std::vector<std::string>& lines);
  void Assign(const TStrings& other);
  std::vector<std::string> ToVector() const;
  // The lines joined with CR LF after each.
  std::string Text() const;
};

// A plain list.
class TStringList : public TStrings {
 public:
  int Count() const override { return static_cast<int>(lines_.size()); }
  std::string Get(int index) const override;
  void Put(int index, const std::string& s) override;
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override;

  std::function<void()> OnChange;

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
  std::vector<std::string> lines_;
};

}  // namespace vcl
