#include "script/grammar/ParseTree.h"

#include "script/grammar/Utf.h"

namespace script {

std::string ParseTree::ClassStem() const {
    return IsRule() ? ContextClassStem(_rule, _alt) : std::string();
}

const ParseTree* ParseTree::GetChild(size_t i, Rule rule) const {
    const ParseTree* c = GetChild(i);
    return c && c->Is(rule) ? c : nullptr;
}

const Token* ParseTree::GetChildToken(size_t i) const {
    const ParseTree* c = GetChild(i);
    return c && c->IsTerminal() ? c->_start : nullptr;
}

void ParseTree::AppendText(std::u16string& out) const {
    if (!IsRule()) {
        out.append(_start->text);
        return;
    }
    for (uint32_t i = 0; i < _childCount; ++i)
        Children()[i]->AppendText(out);
}

std::u16string ParseTree::GetText() const {
    std::u16string out;
    AppendText(out);
    return out;
}

std::string ParseTree::GetTextUtf8() const { return Utf16ToUtf8(GetText()); }

namespace {

void CollectErrors(const ParseTree* node, std::vector<const ParseTree*>& out) {
    if (node->IsError()) {
        out.push_back(node);
        return;
    }
    for (size_t i = 0; i < node->ChildCount(); ++i)
        CollectErrors(node->GetChild(i), out);
}

void Dump(const ParseTree* node, bool verbose, int indent, std::string& out) {
    if (!node->IsRule()) {
        out.append(static_cast<size_t>(indent), ' ');
        out += Utf16ToUtf8(node->GetToken()->text);
        out += '\n';
        return;
    }
    size_t n = node->ChildCount();
    if (n > 1 || verbose) {
        out.append(static_cast<size_t>(indent), ' ');
        out += node->GetRuleName();
        out += '\n';
    }
    int childIndent = n > 1 ? indent + 4 : indent;
    for (size_t i = 0; i < n; ++i)
        Dump(node->GetChild(i), verbose, childIndent, out);
}

} // namespace

std::vector<const ParseTree*> FindErrorNodes(const ParseTree* node) {
    std::vector<const ParseTree*> out;
    if (node)
        CollectErrors(node, out);
    return out;
}

std::string DumpTree(const ParseTree* node, bool verbose, int indentLevel) {
    std::string out;
    if (node)
        Dump(node, verbose, indentLevel, out);
    return out;
}

} // namespace script
