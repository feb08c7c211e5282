// Keeping passwords out of log lines, traces and messages. Proxy entries,
// proxy lists and script URLs may carry user information
// ("user:password@host"); whatever is written about them shows the user name
// and hides the password.
#pragma once

#include <string>
#include <string_view>

namespace orvane {

inline constexpr char kPasswordMask[] = "***";

// url (or a proxy entry "user:password@host:port") with the password of its
// user information replaced by kPasswordMask: "http://u:***@host/". The user
// information runs to the last "@"; text without a password comes back as it
// is.
std::string MaskUrlPassword(std::string_view url);

// Every word of text that carries user information, masked as above. Words end
// at blanks, line breaks, ";", ",", quotes, parentheses and angle brackets,
// so whole trace lines and proxy lists can be passed in.
std::string MaskPasswordsInText(std::string_view text);

}  // namespace orvane
