// Qt wants a UTF-8 character type: where the environment names no locale at
// all, Qt 6.5 and later switch to one themselves and warn in several lines.
#pragma once

namespace mouseover::app::qt {

// Before the QApplication, while no other thread runs: where none of LC_ALL,
// LC_CTYPE and LANG is set, sets LC_CTYPE to C.UTF-8, the character type Qt
// would switch to, so that it has nothing to warn of. A locale the user set,
// UTF-8 or not, and every category but the character type stay as they were.
void PreferUtf8CharacterType();

}  // namespace mouseover::app::qt
