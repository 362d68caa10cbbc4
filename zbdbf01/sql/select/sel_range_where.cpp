// The WHERE's comparisons that can bound a scan (see sel_range_where.h).
#include "zbdbf01/sql/select/sel_range_where.h"

#include <algorithm>

#include "zbdbf01/expr/expr_code.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/storage/dbf_use.h"

namespace {

// One operand of postfix code: its bytes [begin, end) and the operands it merges.
struct Node {
  // Offset into the code of the first byte of the whole operand, not just of its last instruction:
  // parse moves it back to where the first merged operand begins.
  size_t begin;
  size_t end;
  uint8_t op;
  // Indexes into Tree::nodes, leftmost operand first. Indexes stay good while the vector grows,
  // where pointers would not.
  std::vector<size_t> children;
};

struct Tree {
  std::vector<Node> nodes;
  size_t root = 0;
  bool valid = false;
};

// An instruction that merges n operands takes n + 1 from the stack and leaves one, so a binary
// operator, merging one, has two children.
size_t operandCount(const uint8_t* p) {
  return ExprArityTable[*p] == kArityPush ? 0 : exprMergedBy(p) + 1;
}

// The operand tree of code up to its end byte; invalid when the code is cut or unbalanced.
Tree parse(std::span<const uint8_t> code) {
  // For code that pushes a, pushes b and compares them, the stack goes [a], [a b], [comparison],
  // and the end byte then finds the one operand that becomes the root. Every other way out, empty
  // code included, returns with valid still false.
  Tree tree;
  std::vector<size_t> stack;
  for (const uint8_t* p = code.data(); p < code.data() + code.size();) {
    const uint8_t* next = exprNextOp(code, p);
    // The opcode is checked before operandCount uses it as an index into the arity table.
    if (next == nullptr || *p >= kExprOpcodeCount) return tree;
    if (*p == EXOP_END) {
      if (stack.size() == 1) tree.root = stack[0];
      tree.valid = stack.size() == 1;
      return tree;
    }
    const size_t n = operandCount(p);
    if (n > stack.size()) return tree;
    Node node{static_cast<size_t>(p - code.data()), static_cast<size_t>(next - code.data()), *p, {}};
    if (n > 0) node.begin = tree.nodes[stack[stack.size() - n]].begin;
    // The children must be copied before the next line cuts them off the stack.
    node.children.assign(stack.end() - static_cast<std::ptrdiff_t>(n), stack.end());
    stack.resize(stack.size() - n);
    stack.push_back(tree.nodes.size());
    tree.nodes.push_back(std::move(node));
    p = next;
  }
  return tree;
}

bool isComparison(uint8_t op) { return (op >= EXOP_GT && op <= EXOP_EQ) || op == EXOP_LIKE; }

// An outer-join marker stands over one side of its comparison; the side is what it marks.
size_t throughMarkers(const Tree& tree, size_t n) {
  while ((tree.nodes[n].op == EXOP_OUTERLEFT || tree.nodes[n].op == EXOP_OUTERRIGHT) &&
         tree.nodes[n].children.size() == 1) {
    n = tree.nodes[n].children[0];
  }
  return n;
}

// A statement's WHERE code, end byte included; empty without a WHERE (which parses as invalid).
std::span<const uint8_t> whereSpan(const DbfStatement* statement) {
  if (statement->whereCode == nullptr) return {};
  return {statement->whereCode, statement->whereCodeLength};
}

// A single field instruction: the operand and its five bytes.
bool isPlainField(const Node& node) { return node.op == EXOP_FIELD && node.end - node.begin == 5; }

// The conjuncts of a WHERE's tree: the operands joined by AND at its top.
std::vector<size_t> conjuncts(const Tree& tree) {
  // An explicit stack replaces recursion. The right child is pushed first, so the left is taken
  // first and (a AND b) AND c gives a, b, c in written order. An OR is kept whole as one conjunct.
  std::vector<size_t> found;
  std::vector<size_t> pending{tree.root};
  while (!pending.empty()) {
    const Node& node = tree.nodes[pending.back()];
    const size_t at = pending.back();
    pending.pop_back();
    if (node.op == EXOP_AND && node.children.size() == 2) {
      pending.insert(pending.end(), node.children.rbegin(), node.children.rend());
    } else {
      found.push_back(at);
    }
  }
  return found;
}

// Whether an operand has its value when the use's scan starts: it reads no table at or inside
// the use, and nothing that only a row or a subquery gives.
bool knownAtStart(std::span<const uint8_t> operand, uint16_t position) {
  for (const uint8_t* p = operand.data(); p != nullptr && p < operand.data() + operand.size();
       p = exprNextOp(operand, p)) {
    switch (*p) {
      case EXOP_FIELD:
      case EXOP_ROWID:
        // The word after the opcode is the use's place in the FROM list. For the use at position
        // 1, a field of use 0 is known because that row is already held, while a field of use 1 or
        // 2 is not.
        if (exprWord(p + 1) >= position) return false;
        break;
      case EXOP_AGGREGATE: case EXOP_SUBQUERY: case EXOP_SUBQUERYVALUE: case EXOP_EXISTS:
      case EXOP_CURRENTOF: case EXOP_IN: case EXOP_ANY: case EXOP_ALL:
        return false;
      default:
        break;
    }
  }
  return true;
}

// The operator once its sides are swapped: 5 < x says the same as x > 5. Symmetric operators stay
// as they are.
uint8_t mirrored(uint8_t op) {
  switch (op) {
    case EXOP_GT: return EXOP_LT;
    case EXOP_GE: return EXOP_LE;
    case EXOP_LT: return EXOP_GT;
    case EXOP_LE: return EXOP_GE;
    default: return op;
  }
}

// Matching is byte for byte, use position included, so a key's fields must already name the use as
// the WHERE does. The same expression written another way does not match and merely gives no
// bound.
bool sameCode(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

SelKeyTerm term(uint8_t op, std::span<const uint8_t> value) {
  SelKeyTerm t{op, {value.begin(), value.end()}};
  // The end byte lets the copied operand be evaluated as code of its own.
  t.value.push_back(EXOP_END);
  return t;
}

// Goes left before right, so the pieces come out in key order however the concatenations nest.
void flatten(const Tree& tree, size_t n, std::span<const uint8_t> code,
             std::vector<std::span<const uint8_t>>& parts) {
  const Node& node = tree.nodes[n];
  if (node.op == EXOP_CONCAT && node.children.size() == 2) {
    flatten(tree, node.children[0], code, parts);
    flatten(tree, node.children[1], code, parts);
    return;
  }
  parts.push_back(code.subspan(node.begin, node.end - node.begin));
}

}  // namespace

uint16_t selUsePosition(const DbfStatement* statement, const DbfTableUse* use) {
  uint16_t position = 0;
  for (const DbfTableUse* u = statement->tableUses; u != nullptr && u != use; u = u->next) ++position;
  return position;
}

SelWhereTerms::SelWhereTerms(const DbfStatement* statement, const DbfTableUse* use) {
  // With no comparisons kept, find returns empty terms and the scan stays unbounded.
  if (statement->whereCode == nullptr) return;
  const std::span<const uint8_t> code{statement->whereCode, statement->whereCodeLength};
  const Tree tree = parse(code);
  if (!tree.valid) return;
  const uint16_t position = selUsePosition(statement, use);
  for (const size_t at : conjuncts(tree)) {
    const Node& node = tree.nodes[at];
    // Skipping a conjunct is harmless: the range is only wider than it could be.
    if (!isComparison(node.op) || node.children.size() != 2) continue;
    const Node& l = tree.nodes[throughMarkers(tree, node.children[0])];
    const Node& r = tree.nodes[throughMarkers(tree, node.children[1])];
    Comparison c{node.op, code.subspan(l.begin, l.end - l.begin), code.subspan(r.begin, r.end - r.begin),
                 false, false};
    // Either side may turn out to be the key part, and find then needs the other one known.
    c.leftKnown = knownAtStart(c.left, position);
    c.rightKnown = knownAtStart(c.right, position);
    comparisons_.push_back(c);
  }
}

// For x >= 5 AND x < 9 the lower term is 5 and the upper 9; a further x = 7 replaces both. Of two
// lower bounds the first stays, so x > 5 AND x > 10 starts at 5, which still takes in every row
// the WHERE keeps.
SelPartTerms SelWhereTerms::find(std::span<const uint8_t> part) const {
  SelPartTerms terms;
  for (const Comparison& c : comparisons_) {
    SelKeyTerm t;
    if (sameCode(c.left, part) && c.rightKnown) {
      t = term(c.op, c.right);
    } else if (sameCode(c.right, part) && c.leftKnown && c.op != EXOP_LIKE) {
      // LIKE is kept out of this branch because its pattern is the right operand and the sides
      // cannot be exchanged.
      t = term(mirrored(c.op), c.left);
    } else {
      continue;
    }
    const bool both = t.op == EXOP_EQ || t.op == EXOP_LIKE;
    // An equality bounds both sides at once and outranks every other comparison.
    if (both && !(terms.lower && terms.lower->op == EXOP_EQ)) {
      terms.lower = t;
      terms.upper = t;
    } else if (!terms.lower && (t.op == EXOP_GT || t.op == EXOP_GE)) {
      terms.lower = t;
    } else if (!terms.upper && (t.op == EXOP_LT || t.op == EXOP_LE)) {
      terms.upper = t;
    }
  }
  return terms;
}

std::vector<SelFieldEquality> selWhereFieldEqualities(const DbfStatement* statement) {
  std::vector<SelFieldEquality> found;
  const std::span<const uint8_t> code = whereSpan(statement);
  const Tree tree = parse(code);
  if (!tree.valid) return found;
  const auto plainField = [&](size_t n) { return isPlainField(tree.nodes[n]); };
  for (const size_t at : conjuncts(tree)) {
    const Node& node = tree.nodes[at];
    if (node.op != EXOP_EQ || node.children.size() != 2) continue;
    // Markers are not looked through here, so an equality with an outer-join marker on a side is
    // left out.
    if (!plainField(node.children[0]) || !plainField(node.children[1])) continue;
    const uint8_t* l = code.data() + tree.nodes[node.children[0]].begin;
    const uint8_t* r = code.data() + tree.nodes[node.children[1]].begin;
    found.push_back({exprWord(l + 1), exprWord(l + 3), exprWord(r + 1), exprWord(r + 3)});
  }
  return found;
}

std::vector<SelFieldConstant> selWhereFieldConstants(const DbfStatement* statement, bool* whole) {
  std::vector<SelFieldConstant> found;
  // Set first, so that each early return reports that the list is not the whole WHERE.
  if (whole != nullptr) *whole = false;
  const std::span<const uint8_t> code = whereSpan(statement);
  const Tree tree = parse(code);
  if (!tree.valid) return found;
  for (const Node& node : tree.nodes) {
    // One marker anywhere, even below an OR, gives up all the constants.
    if (node.op == EXOP_OUTERLEFT || node.op == EXOP_OUTERRIGHT) return {};
  }
  const auto isField = [&](size_t n) { return isPlainField(tree.nodes[n]); };
  const auto isConstant = [&](size_t n) {
    return tree.nodes[n].op == EXOP_STRING || tree.nodes[n].op == EXOP_NUMBER;
  };
  const std::vector<size_t> all = conjuncts(tree);
  for (const size_t at : all) {
    const Node& node = tree.nodes[at];
    if (node.op < EXOP_GT || node.op > EXOP_NE || node.children.size() != 2) continue;
    size_t field = node.children[0], constant = node.children[1];
    uint8_t op = node.op;
    if (!isField(field) || !isConstant(constant)) {
      // For 10 > price the sides are swapped and the result is price < 10.
      std::swap(field, constant);
      op = mirrored(op);
      if (!isField(field) || !isConstant(constant)) continue;
    }
    const uint8_t* f = code.data() + tree.nodes[field].begin;
    // The last member points at the constant's instruction inside the statement's own code, so the
    // result must not outlive that code.
    found.push_back({op, exprWord(f + 1), exprWord(f + 3), code.data() + tree.nodes[constant].begin});
  }
  // A conjunct adds at most one entry, so equal counts mean none was skipped; two entries from
  // three conjuncts give false.
  if (whole != nullptr) *whole = found.size() == all.size();
  return found;
}

// The parts are views into the caller's code. Code without a concatenation at its root gives one
// part, invalid code none.
std::vector<std::span<const uint8_t>> selConcatParts(std::span<const uint8_t> code) {
  std::vector<std::span<const uint8_t>> parts;
  const Tree tree = parse(code);
  if (tree.valid) flatten(tree, tree.root, code, parts);
  return parts;
}
