#include "net/PasswordMask.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Passwords that hold the characters the masking itself looks for: each one
// must vanish whole, and what is not a password must stay as it was.
TEST(PasswordMask, PasswordsHoldingSeparatorsAreMaskedWhole) {
  struct Case {
    const char* text;
    const char* masked;
  };
  for (const Case& c : {
           Case{"u:p@ss@proxy:8080", "u:***@proxy:8080"},
           Case{"http://u:p@ss:w@rd@proxy:8080/x", "http://u:***@proxy:8080/x"},
           Case{"Proxy u:pa;ss@proxy:8080 failed", "Proxy u:***@proxy:8080 failed"},
           Case{"PROXY a:1;http://u:x,y;z@b:2", "PROXY a:1;http://u:***@b:2"},
           Case{"http://a:1;http://u:p@b:2;http://v:q@c:3", "http://a:1;http://u:***@b:2;http://v:***@c:3"},
           Case{"AutoConfigUrl=http://u:\"q'(<s>)@w/wpad.dat", "AutoConfigUrl=http://u:***@w/wpad.dat"},
           Case{"\"u:p\"@[::1]:8080\"", "\"u:***@[::1]:8080\""},
           Case{"line one\nhttp://u:p%40s@h:1\tend", "line one\nhttp://u:***@h:1\tend"},
           Case{"user@proxy:8080 http://host:8080/a mail@example.org",
                "user@proxy:8080 http://host:8080/a mail@example.org"},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MaskPasswordsInText(c.text), c.masked);
  }
  EXPECT_EQ(MaskUrlPassword("u:p@ss:w@rd@[::1"), "u:***@[::1");
  EXPECT_EQ(MaskUrlPassword("http://u:pa:ss@h/"), "http://u:***@h/");
}

}  // namespace
}  // namespace orvane
