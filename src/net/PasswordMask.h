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

// Every URL or proxy entry in text that carries user information, masked as
// above, so whole trace lines, messages and proxy lists can be passed in.
// A URL's user information runs from its "://" (or the start of its word;
// words end at blanks and line breaks only) to its last "@", so a password
// holding ";", ",", quotes, ":" or "@" is masked whole.
std::string MaskPasswordsInText(std::string_view text);

}  // namespace orvane
