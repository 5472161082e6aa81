#pragma once

#include <QByteArray>

// Bytes that may hold a password are overwritten before their memory goes back to the
// allocator, where a later scan of the program's memory would still find them.
//
// QByteArray shares its buffer among copies, and writing to a shared one first makes a
// private copy (and wipes only that). So a holder overwrites the buffer only when it is
// the last one to hold it; otherwise it lets go, and the last holder wipes.
inline void wipeBytes(QByteArray* bytes)
{
    if (bytes->isDetached() && !bytes->isEmpty()) {
        // Volatile, so the writes are not dropped as dead stores before the release.
        volatile char* data = bytes->data();
        for (int i = 0; i < bytes->size(); ++i)
            data[i] = 0;
    }
    bytes->clear();
}
