#pragma once
// The BBS user of the tests that plant links: a user id by number alone.

#include <sys/types.h>

#include <string>

/// A user id with neither a passwd nor a group entry, found at run time
/// (from 1001 up), so that the programs name its owner "user N" on every
/// machine, one where uid 1001 is a real user too.  Owning files needs no
/// entry.
uid_t unnamed_user();

/// How the programs' messages name it: "user N".
std::string unnamed_user_text();
