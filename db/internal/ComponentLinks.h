#pragma once
// How the database components know each other, for their source files only.
//
// A connection knows the transactions that name it and the statements that
// name it; a transaction knows the statements that name it and those prepared
// in it. Each component takes itself out of those lists when it is released,
// so the window may release them in any order. A statement handle lives from
// its first use in a transaction until that transaction ends; every handle is
// released before the connection detaches.

#include <algorithm>
#include <vector>

namespace dwindle {

template <typename T>
void eraseFrom(std::vector<T*>& list, T* item) noexcept
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace dwindle
