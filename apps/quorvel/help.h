// The command's help, in plain words grouped by job; the man page quorvel.1 says the same.
#pragma once

namespace quorvel::apps {

extern const char* const kUsage;
extern const char* const kHelp;

} // namespace quorvel::apps
