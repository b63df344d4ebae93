#pragma once
// Process-wide switches that more than one game folder reads. They live below menus and ads so
// that both can see them; the dump lists them under the behaviour that declares them.

#ifndef CURVEFIRE_DEVELOPER_MODE
#define CURVEFIRE_DEVELOPER_MODE 0
#endif

namespace cf::globals {

// The developer switch: no adverts are requested and rewards are granted at once. It is a build
// option (CURVEFIRE_DEVELOPER_MODE), off by default; the game never changes it at run time.
inline bool isDevelopperMode = CURVEFIRE_DEVELOPER_MODE != 0;

// The 180-second window of the last interval advert. The music object owns it (it is the one
// object that lives the whole run); only the interval advert reads and writes it.
inline int lastAdsTime = 0;

}  // namespace cf::globals
