// The web address of a Dravenet forum, from the forums page the service
// keeps (portable).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The longest address a command receives.
constexpr size_t kForumAddressMax = 199;

// At each " GO " of the page, the next word names a forum; for this forum
// (compared without regard to case) the text from the next "http:" up to a
// double quote, blank or line end. Without such an entry, or when its
// address does not fit, the gateway's form: the pattern with its "%s"
// replaced by the forum (the forum appended when it has none).
std::string ForumWebAddress(std::string_view page, std::string_view forum, std::string_view gatewayPattern);
