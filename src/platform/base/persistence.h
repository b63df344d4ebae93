#pragma once
// Making the data folder's writes last. On desktop a write is lasting once writeFileAtomically
// returns (fsync, rename, fsync of the folder). In the browser the data folder is in memory,
// mirrored to IndexedDB: each write asks the page to copy the folder's changes over, in one
// IndexedDB transaction (so a reload mid-copy keeps the previous copy whole), one copy at a time
// and in order.

namespace cf {

// Called after every completed write into the data folder.
void persistWrites();

}  // namespace cf
