// The automatic layout: groups (areas, rows, columns) hand out rectangles to the controls of
// GuiLayout, measured in the layout pass and put right in every pass that reports or draws.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/gui/gui.h"

namespace bh {

// Layout calls repeat pass after pass, so each distinct line is logged once to keep a single
// mistake from flooding the log. The line is built from the component's type name and the problem,
// so two components of one type with the same mistake share one entry.
void GuiSystem::ReportLayoutMistake(const Component* c, const std::string& problem) {
    static std::vector<std::string> reported;
    std::string line = (c ? c->Type().name : std::string("GUI")) + ": " + problem;
    if (std::find(reported.begin(), reported.end(), line) != reported.end()) return;
    reported.push_back(line);
    Log::Error(line);
}

// Creates a screen-sized root when the stack is empty, so controls laid out with no area open
// still get a place. The implicit mark keeps EndArea from popping it. The reference points into
// groups_, so it must not be used after another group is pushed.
GuiSystem::Group& GuiSystem::TopGroup() {
    if (groups_.empty()) {
        Group g;
        g.rect = {0, 0, static_cast<float>(engine_.ScreenWidth()), static_cast<float>(engine_.ScreenHeight())};
        g.area = true;
        g.implicit = true;
        g.ordinal = groupCounter_++;
        groups_.push_back(g);
    }
    return groups_.back();
}

// Finds the totals EndGroup stored under the same ordinal. The ordinal is a running count of
// opened groups, so the match holds only while groups are opened in the same order as when the
// totals were stored. The pointer lasts until EndGroup grows the vector.
const GuiSystem::GroupStats* GuiSystem::PreviousStats(int ordinal) {
    LayoutCache* cache = Cache();
    if (!cache || ordinal < 0 || static_cast<size_t>(ordinal) >= cache->groups.size()) return nullptr;
    return &cache->groups[static_cast<size_t>(ordinal)];
}

Rect GuiSystem::Place(float width, float height, bool fixedWidth, bool fixedHeight) {
    (void)fixedHeight;
    Group& g = TopGroup();
    Rect r;
    if (!g.horizontal) {
        r = {g.rect.x, g.rect.y + g.cursor, fixedWidth ? width : g.rect.width, height};
        g.cursor += height;
        g.fixedTotal += height;
        g.cross = std::max(g.cross, r.width);
    } else {
        float w = width;
        if (fixedWidth) {
            g.fixedTotal += width;
        } else {
            g.expandCount++;
            // The row can't know how many flexible controls will still follow, so the share comes
            // from stored totals. In a row 300 wide with 100 fixed and 2 flexible controls, each
            // gets (300 - 100) / 2 = 100. Without totals the control keeps its natural width.
            const GroupStats* s = PreviousStats(g.ordinal);
            if (s && s->expandCount > 0)
                w = std::max(0.0f, (g.rect.width - s->fixedTotal) / static_cast<float>(s->expandCount));
        }
        r = {g.rect.x + g.cursor, g.rect.y, w, height};
        AddItem(g, !fixedWidth, r.x, w);
        g.cursor += w;
        g.cross = std::max(g.cross, height);
    }
    return r;
}

// Must run before the control issues its draw commands: the current commandCount_ marks where this
// item's commands begin, and the next item's mark ends them.
void GuiSystem::AddItem(Group& row, bool expand, float x, float width) {
    if (pass_ == GuiPass::Draw && row.horizontal) items_.push_back({expand, x, width, commandCount_});
}

// Corrects a finished row whose stored totals no longer fit, by moving commands already recorded.
// Say a 300 wide row at x 0 has 100 fixed and expected one flexible item: two came, each 200 wide,
// at x 100 and 300. The share is now 100, so they end up at 100 and 200. The caller ensures
// expandCount is above zero, which the division needs.
void GuiSystem::Relayout(const Group& row) {
    float share = std::max(0.0f, (row.rect.width - row.fixedTotal) / static_cast<float>(row.expandCount));
    bool stale = false;
    for (size_t k = row.itemStart; k < items_.size(); ++k)
        stale = stale || (items_[k].expand && items_[k].width != share);
    if (!stale) return;
    float x = row.rect.x;
    for (size_t k = row.itemStart; k < items_.size(); ++k) {
        const LayoutItem& item = items_[k];
        size_t end = k + 1 < items_.size() ? items_[k + 1].firstCommand : commandCount_;
        float w = item.expand ? share : item.width;
        float dx = x - item.x;
        for (size_t c = item.firstCommand; c < end; ++c) {
            Rect& r = commands_[c].rect;
            // A command that matches the item's rectangle is taken as its own background or text
            // area and is stretched with it. Others, such as the contents of a nested group, are
            // only shifted.
            bool own = item.expand && r.x == item.x && r.width == item.width;
            r.x += dx;
            if (own) r.width = w;
        }
        x += w;
    }
}

void GuiSystem::BeginGroup(bool horizontal, GuiLayoutOptions o) {
    Group& parent = TopGroup();
    Group g;
    g.horizontal = horizontal;
    g.ordinal = groupCounter_++;
    if (!parent.horizontal) {
        g.rect = {parent.rect.x, parent.rect.y + parent.cursor, o.width >= 0 ? o.width : parent.rect.width,
                  o.height >= 0 ? o.height : 0};
    } else {
        float w = o.width;
        if (w < 0) {
            // A group without a width in a row shares the free space like a flexible control, but
            // has no natural width to fall back on, so it gets 0 until totals exist.
            parent.expandCount++;
            const GroupStats* s = PreviousStats(parent.ordinal);
            w = s && s->expandCount > 0
                    ? std::max(0.0f, (parent.rect.width - s->fixedTotal) / static_cast<float>(s->expandCount))
                    : 0;
        } else {
            parent.fixedTotal += w;
        }
        g.rect = {parent.rect.x + parent.cursor, parent.rect.y, w, o.height >= 0 ? o.height : 0};
        AddItem(parent, o.width < 0, g.rect.x, w);
    }
    g.fixedCross = horizontal ? o.height : o.width;
    // Taken after the parent's AddItem, so the group's own entry stays with the parent and the
    // entries from here on belong to its children.
    g.itemStart = items_.size();
    groups_.push_back(g);
}

// Closes the innermost group only if it is of the requested direction and not an area; otherwise
// the stack is left as it was. The group is copied before the pop because its totals are still
// needed afterwards.
void GuiSystem::EndGroup(bool horizontal) {
    if (groups_.empty() || groups_.back().area || groups_.back().horizontal != horizontal) {
        ReportLayoutMistake(current_ ? current_->component : nullptr,
                            std::string(horizontal ? "EndHorizontal" : "EndVertical") + " without a matching begin");
        return;
    }
    Group g = groups_.back();
    groups_.pop_back();
    if (pass_ == GuiPass::Draw && g.horizontal && g.expandCount > 0) Relayout(g);
    // Drops the children's entries, so that the parent's list again holds just its direct items
    // when its own Relayout walks it.
    items_.resize(g.itemStart);
    if (LayoutCache* cache = g.horizontal ? Cache() : nullptr) {
        if (cache->groups.size() <= static_cast<size_t>(g.ordinal))
            cache->groups.resize(static_cast<size_t>(g.ordinal) + 1);
        cache->groups[static_cast<size_t>(g.ordinal)] = {g.fixedTotal, g.expandCount};
    }
    Group& parent = TopGroup();
    // The group's extent along the parent's flow.
    float along =
        parent.horizontal ? g.rect.width : (g.horizontal ? (g.fixedCross >= 0 ? g.fixedCross : g.cross) : g.cursor);
    // The extent across the flow widens the parent's cross size. A row nested in a row counts with
    // its fixed height or else its tallest child, a column with the height it has stacked.
    float across =
        parent.horizontal ? (g.horizontal ? (g.fixedCross >= 0 ? g.fixedCross : g.cross) : g.cursor) : g.rect.width;
    parent.cursor += along;
    // For a row parent, BeginGroup has already counted the width as fixed or flexible, so adding
    // it here would count it twice.
    if (!parent.horizontal) parent.fixedTotal += along;
    parent.cross = std::max(parent.cross, across);
}

// A size given in the options wins over the style's fixed size, which wins over the measured text.
// A negative option means unset, while 0 is a real size.
Rect GuiSystem::LayoutRect(std::string_view text, const GuiStyle& style, GuiLayoutOptions o) {
    bool fixedW = o.width >= 0 || style.fixedWidth > 0;
    bool fixedH = o.height >= 0 || style.fixedHeight > 0;
    Vector2 natural{0, 0};
    if (!fixedW || !fixedH) natural = style.CalcSize(text);
    float w = o.width >= 0 ? o.width : style.fixedWidth > 0 ? style.fixedWidth : natural.x;
    float h = o.height >= 0 ? o.height : style.fixedHeight > 0 ? style.fixedHeight : natural.y;
    // Wrapped text in a column is as high as its lines at the width it will get.
    if (!fixedH && style.wordWrap) {
        // In a row, a flexible control's width is not settled until Place, so its height stays
        // that of the unwrapped text.
        const Group& g = TopGroup();
        if (!g.horizontal) h = style.CalcHeight(text, fixedW ? w : g.rect.width);
        else if (fixedW) h = style.CalcHeight(text, w);
    }
    return Place(w, h, fixedW, fixedH);
}

// ---------------------------------------------------------------- GuiLayout

void GuiLayout::BeginArea(Rect rect) {
    GuiSystem* g = GuiSystem::active_;
    if (!g || !g->current_) return;
    GuiSystem::Group a;
    a.rect = rect;
    a.area = true;
    a.ordinal = g->groupCounter_++;
    g->groups_.push_back(a);
}

void GuiLayout::EndArea() {
    GuiSystem* g = GuiSystem::active_;
    if (!g || !g->current_) return;
    if (g->groups_.empty() || !g->groups_.back().area || g->groups_.back().implicit) {
        GuiSystem::ReportLayoutMistake(g->current_->component,
                                       "EndArea without a matching BeginArea (or with a group open)");
        // Close what is open up to and including the innermost area.
        while (!g->groups_.empty() && !g->groups_.back().area) g->groups_.pop_back();
    }
    // The implicit root stays on the stack even after a stray EndArea, so later controls keep
    // flowing from its cursor.
    if (!g->groups_.empty() && !g->groups_.back().implicit) g->groups_.pop_back();
}

void GuiLayout::BeginHorizontal(GuiLayoutOptions o) {
    if (GuiSystem* g = GuiSystem::active_; g && g->current_) g->BeginGroup(true, o);
}
void GuiLayout::EndHorizontal() {
    if (GuiSystem* g = GuiSystem::active_; g && g->current_) g->EndGroup(true);
}
void GuiLayout::BeginVertical(GuiLayoutOptions o) {
    if (GuiSystem* g = GuiSystem::active_; g && g->current_) g->BeginGroup(false, o);
}
void GuiLayout::EndVertical() {
    if (GuiSystem* g = GuiSystem::active_; g && g->current_) g->EndGroup(false);
}

void GuiLayout::Space(float pixels) {
    GuiSystem* g = GuiSystem::active_;
    if (!g || !g->current_) return;
    GuiSystem::Group& top = g->TopGroup();
    // The gap is recorded as a fixed item because Relayout rebuilds positions by summing item
    // widths; without it, the controls after the gap would close up when the row is corrected.
    g->AddItem(top, false, top.rect.x + top.cursor, pixels);
    top.cursor += pixels;
    top.fixedTotal += pixels;
}

Rect GuiLayout::GetRect(std::string_view text, GuiStyleRef style, GuiLayoutOptions options) {
    GuiSystem* g = GuiSystem::active_;
    if (!g || !g->current_) return {};
    std::string_view name;
    return g->LayoutRect(text, *g->Resolve(style, g->skin_->label, &name), options);
}

void GuiLayout::Box(std::string_view text, GuiStyleRef style, GuiLayoutOptions options) {
    GuiSystem* g = GuiSystem::active_;
    if (!g || !g->current_) return;
    std::string_view name;
    // The style is resolved here just to measure the text; GUI::Box receives the original
    // reference along with the finished rectangle.
    const GuiStyle* s = g->Resolve(style, g->skin_->box, &name);
    GUI::Box(g->LayoutRect(text, *s, options), text, style);
}

void GuiLayout::Label(std::string_view text, GuiStyleRef style, GuiLayoutOptions options) {
    GuiSystem* g = GuiSystem::active_;
    if (!g || !g->current_) return;
    std::string_view name;
    const GuiStyle* s = g->Resolve(style, g->skin_->label, &name);
    GUI::Label(g->LayoutRect(text, *s, options), text, style);
}

bool GuiLayout::Button(std::string_view text, GuiStyleRef style, GuiLayoutOptions options) {
    GuiSystem* g = GuiSystem::active_;
    if (!g || !g->current_) return false;
    std::string_view name;
    const GuiStyle* s = g->Resolve(style, g->skin_->button, &name);
    return GUI::Button(g->LayoutRect(text, *s, options), text, style);
}

bool GuiLayout::Toggle(bool value, std::string_view text, GuiStyleRef style, GuiLayoutOptions options) {
    GuiSystem* g = GuiSystem::active_;
    // Outside a GUI pass the caller's value comes back unchanged, so assigning the result never
    // flips the setting.
    if (!g || !g->current_) return value;
    std::string_view name;
    const GuiStyle* s = g->Resolve(style, g->skin_->toggle, &name);
    return GUI::Toggle(g->LayoutRect(text, *s, options), value, text, style);
}

}  // namespace bh
