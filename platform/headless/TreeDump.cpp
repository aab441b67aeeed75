/*
 * Turns a display tree into indented text, one line per visible object, parents before their
 * children. A recursive walk appends to a single string that is passed down, and small helpers
 * format numbers, quote texts and work out touchability. Numbers are rounded and control
 * characters escaped, so that each object's name and text stay on its line.
 */
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/display/Container.h"
#include "platform/display/Stage.h"
#include "platform/headless/HeadlessHost.h"

// The line format is documented at HeadlessHost::dump().

namespace platform {

namespace {

std::string number(double v) {
  double r = std::round(v * 100) / 100;
  // Rounding -0.004 gives -0, which compares equal to 0 and is replaced by the positive one.
  if (r == 0) r = 0;  // no "-0"
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", r);
  std::string s = buf;
  // Trailing zeros go only after a decimal point: "12.50" becomes "12.5" and "100.00" becomes
  // "100", while "inf" and "nan" have no point and pass unchanged.
  if (s.find('.') != std::string::npos) {
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

void appendQuoted(std::string& out, const std::string& s) {
  out += '"';
  for (const char ch : s) {
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and be
        // escaped as control characters. Byte 0x1B is written as \x1B.
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(ch));
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

// Whether the object can itself be a touch target: its own flag, and no ancestor that makes
// itself the target of its children's touches.
bool canBeTarget(const DisplayObject& obj) {
  if (!obj.takesTouches()) return false;
  for (const Container* p = obj.parent(); p; p = p->parent()) {
    if (!p->childrenTakeTouches()) return false;
  }
  return true;
}

void dumpObject(const DisplayObject& obj, int depth, std::string& out) {
  // Returning here leaves out the whole subtree, including children whose own flag is visible.
  if (!obj.visible()) return;
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += obj.typeName();
  out += ' ';
  appendQuoted(out, obj.name());

  Rect b;
  // A stage at the top of the tree reports its stage size from 0,0; a stage inside another
  // container is measured like other objects.
  if (const auto* stage = dynamic_cast<const Stage*>(&obj); stage && !stage->parent()) {
    b = {0, 0, static_cast<double>(stage->stageWidth()), static_cast<double>(stage->stageHeight())};
  } else {
    b = obj.getBounds(nullptr);
  }
  out += ' ' + number(b.x) + ',' + number(b.y) + ' ' + number(b.width) + 'x' + number(b.height);
  out += " alpha=" + number(obj.alpha());
  out += canBeTarget(obj) ? " touch=yes" : " touch=no";
  if (obj.typeName() == "TextField") {
    out += " text=";
    appendQuoted(out, obj.displayText());
  }
  if (const std::string details = obj.dumpDetails(); !details.empty()) out += ' ' + details;
  out += '\n';

  if (const auto* c = dynamic_cast<const Container*>(&obj)) {
    for (const DisplayObjectPtr& child : c->children()) dumpObject(*child, depth + 1, out);
  }
}

}  // namespace

std::string dumpDisplayTree(const DisplayObject& root) {
  std::string out;
  dumpObject(root, 0, out);
  return out;
}

}  // namespace platform
