// Regions as lists of disjoint boxes. Combining works box by box: a difference cuts each box of
// the first region into at most four pieces around each box of the second, a union is the first
// region plus what of the second it does not cover. The shape calls build their region row by row
// from the same span rule the painting uses.
#include <algorithm>

#include "platform/gdi/gdi_internal.h"

namespace win::gdi {

Box intersect(const Box& a, const Box& b) {
  Box r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return r.empty() ? Box{} : r;
}

Box boxOf(const RECT& r) { return Box{r.left, r.top, r.right, r.bottom}; }

RECT rectOf(const Box& b) {
  return RECT{static_cast<int16_t>(b.left), static_cast<int16_t>(b.top), static_cast<int16_t>(b.right),
              static_cast<int16_t>(b.bottom)};
}

Box Region::bounds() const {
  if (boxes.empty()) return Box{};
  Box b = boxes.front();
  for (const Box& x : boxes) {
    b.left = std::min(b.left, x.left);
    b.top = std::min(b.top, x.top);
    b.right = std::max(b.right, x.right);
    b.bottom = std::max(b.bottom, x.bottom);
  }
  return b;
}

bool Region::contains(int x, int y) const {
  return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.contains(x, y); });
}

void Region::offset(int dx, int dy) {
  for (Box& b : boxes) b = Box{b.left + dx, b.top + dy, b.right + dx, b.bottom + dy};
}

int Region::kind() const {
  if (boxes.empty()) return NULLREGION;
  return boxes.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

Region regionOfBox(const Box& b) {
  Region r;
  if (!b.empty()) r.boxes.push_back(b);
  return r;
}

namespace {

// The pieces of `a` outside `cut`.
void subtractBox(const Box& a, const Box& cut, std::vector<Box>& out) {
  const Box in = intersect(a, cut);
  if (in.empty()) {
    out.push_back(a);
    return;
  }
  const Box pieces[] = {{a.left, a.top, a.right, in.top},
                        {a.left, in.bottom, a.right, a.bottom},
                        {a.left, in.top, in.left, in.bottom},
                        {in.right, in.top, a.right, in.bottom}};
  for (const Box& p : pieces) {
    if (!p.empty()) out.push_back(p);
  }
}

Region difference(const Region& a, const Region& b) {
  std::vector<Box> current = a.boxes;
  for (const Box& cut : b.boxes) {
    std::vector<Box> next;
    for (const Box& x : current) subtractBox(x, cut, next);
    current.swap(next);
  }
  return Region{current};
}

Region intersection(const Region& a, const Region& b) {
  Region r;
  for (const Box& x : a.boxes) {
    for (const Box& y : b.boxes) {
      const Box in = intersect(x, y);
      if (!in.empty()) r.boxes.push_back(in);
    }
  }
  return r;
}

Region unite(const Region& a, const Region& b) {
  Region r = a;
  const Region rest = difference(b, a);
  r.boxes.insert(r.boxes.end(), rest.boxes.begin(), rest.boxes.end());
  return r;
}

}  // namespace

Region combine(const Region& a, const Region& b, int mode) {
  switch (mode) {
    case RGN_AND: return intersection(a, b);
    case RGN_OR: return unite(a, b);
    case RGN_XOR: return unite(difference(a, b), difference(b, a));
    case RGN_DIFF: return difference(a, b);
    default: return a;
  }
}

}  // namespace win::gdi
