#pragma once
// Whether two shares (shared or weak pointers) are of the very same object,
// without taking a share of either: a token still held as a weak pointer
// cannot be mistaken for a newer one made where it stood.

template <class A, class B> bool SameOwner(const A &a, const B &b) { return !a.owner_before(b) && !b.owner_before(a); }
