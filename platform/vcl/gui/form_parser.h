// The text of a stored form description, parsed into a tree (nothing is created here).
//
//   object ComSelectForm: TComSelectForm      // the root: name and class
//     Caption = 'Select Port'                 // strings in quotes, '' for a quote, #13 for a byte
//     ClientWidth = 220                       // integers (also $FF), numbers (1.5)
//     BorderIcons = [biSystemMenu]            // sets
//     Font.Name = 'MS Sans Serif'             // properties of sub-objects
//     OnCreate = FormCreate                   // identifiers: handlers, references, enum values
//     object PortsComboBox: TComboBox         // a child: created owned by the root, placed in
//       Items = ('COM1' 'COM2')               //   the enclosing control; lists of strings
//     end
//     object StatusBar1: TStatusBar
//       Panels = <                            // collections
//         item
//           Width = 50
//         end>
//     end
//   end
//
// The text is UTF-8; quoted text becomes bytes in the code page, #nn gives the byte nn.
// Fragments written together ('a'#13'b') or joined with + are one string; fragments apart are
// separate values (the items of a list). // starts a comment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/vcl/gui/streaming.h"

namespace vcl {

struct StoredProperty {
  std::string path;  // "Caption", "Font.Name"
  StoredValue value;
  int line = 0;
};

struct StoredObject {
  std::string name;
  std::string className;
  int line = 0;
  std::vector<StoredProperty> properties;
  std::vector<StoredObject> children;
};

// How deep objects and values may nest (an object in an object, a list in a collection item...).
inline constexpr int kMaxFormNesting = 64;

// Throws EReadError "line N: ..." on a syntax error, and on nesting deeper than kMaxFormNesting.
StoredObject ParseFormDescription(std::string_view text);

}  // namespace vcl
