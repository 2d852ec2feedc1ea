/*
 * Runs components' GUI code several times a frame and turns its calls into touch results and a
 * draw list. RunFrame gathers the components, then RunPass goes over them for layout, for the
 * touch events and for drawing, setting active_ and current_ so that the static GUI functions can
 * find the running system and component. A control is known by its component's handle and the
 * number of its call within the callback, so a component must make its control calls in the same
 * order from pass to pass. hot_ ties a touch to such a control across frames.
 */
#include "platform/gui/gui.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/data/float_json.h"
#include "platform/data/snapshot_json.h"

namespace bh {

GuiSystem* GuiSystem::active_ = nullptr;

const char* GuiPassName(GuiPass pass) {
    switch (pass) {
        case GuiPass::Layout: return "layout";
        case GuiPass::Pointer: return "pointer";
        case GuiPass::Draw: return "draw";
    }
    return "?";
}

const char* GuiCommandKindName(GuiCommandKind kind) {
    switch (kind) {
        case GuiCommandKind::Box: return "box";
        case GuiCommandKind::Label: return "label";
        case GuiCommandKind::Button: return "button";
        case GuiCommandKind::Toggle: return "toggle";
        case GuiCommandKind::Slider: return "slider";
        case GuiCommandKind::SliderThumb: return "thumb";
        case GuiCommandKind::Texture: return "texture";
    }
    return "?";
}

namespace {

// Packs a handle into the key of caches_: index 3 with generation 2 gives 0x300000002, so the same
// index under another generation gets a layout cache of its own.
uint64_t Key(Handle h) { return (static_cast<uint64_t>(h.index) << 32) | h.generation; }

nlohmann::json ColorJson(Color c) { return {FloatJson(c.r), FloatJson(c.g), FloatJson(c.b), FloatJson(c.a)}; }

nlohmann::json CommandJson(const GuiDrawCommand& c) {
    nlohmann::json j;
    j["kind"] = GuiCommandKindName(c.kind);
    j["rect"] = {FloatJson(c.rect.x), FloatJson(c.rect.y), FloatJson(c.rect.width), FloatJson(c.rect.height)};
    j["style"] = c.style;
    j["text"] = c.text;
    if (!c.texture.empty()) j["texture"] = c.texture;
    j["color"] = ColorJson(c.color);
    j["background"] = ColorJson(c.background);
    j["textColor"] = ColorJson(c.textColor);
    j["fontSize"] = c.textLayout.fontSize;
    j["alignment"] = TextAnchorName(c.textLayout.alignment);
    j["state"] = GuiStateName(c.state);
    if (c.kind == GuiCommandKind::Toggle) j["on"] = c.on;
    j["depth"] = c.depth;
    return j;
}

}  // namespace

GuiSystem::GuiSystem(Engine& engine) : engine_(engine) {
    std::string full, error;
    const char* path = "skins/default.json";
    // Without a skin file the built-in skin is used and nothing is logged; a file that is there
    // but fails to load logs its error first.
    if (ResolveContentPath(path, &full, &error) && IsRegularFile(full)) {
        auto skin = Assets::Get<GuiSkin>(path, &error);
        if (skin) defaultSkin_ = std::static_pointer_cast<GuiSkin>(skin.Shared());
        else Log::Error(error);
    }
    if (!defaultSkin_) defaultSkin_ = GuiSkin::BuiltIn();
    invisible_.name = "";
    engine_.AddPhaseHandler(FramePhase::Gui, 0, [this] { RunFrame(); });
    // Looks the system up in the engine it is given instead of capturing this, because the section
    // table is process-wide and keeps the callback after this system is gone.
    snapshot_json::AddSection("gui", [](Engine& e) {
        nlohmann::json j;
        GuiSystem* g = e.Find<GuiSystem>();
        nlohmann::json list = nlohmann::json::array();
        if (g)
            for (const GuiDrawCommand& c : g->DrawList()) list.push_back(CommandJson(c));
        j["passes"] = g ? g->PassesLastFrame() : 0;
        j["drawList"] = std::move(list);
        return j;
    });
}

GuiSystem::~GuiSystem() {
    // Another system may be the active one, and its running pass must keep its pointer.
    if (active_ == this) active_ = nullptr;
}

// ---------------------------------------------------------------- passes

void GuiSystem::RunFrame() {
    // The list is made once a frame, so a component that starts during these passes joins in the
    // next frame.
    entries_.clear();
    // Newest first, which is the order among equal depths. Only components with a GUI pass of
    // their own are listed: the others' pass would do nothing.
    const auto& all = engine_.GuiComponents();
    for (size_t i = all.size(); i-- > 0;) {
        Component* c = all[i];
        if (!c || !c->Started() || !c->IsActiveAndEnabled()) continue;
        entries_.push_back({c->GetHandle(), c, c->guiDepth, i});
    }
    passesThisFrame_ = 0;
    Input* input = engine_.Find<Input>();
    static const std::vector<TouchEvent> kNone;
    const std::vector<TouchEvent>& events = input ? input->FrameEvents() : kNone;

    RunPass(GuiPass::Layout, nullptr);
    auto release = [this](int touchId) {
        hot_.erase(std::remove_if(hot_.begin(), hot_.end(), [&](const Hot& h) { return h.touchId == touchId; }),
                   hot_.end());
    };
    for (const TouchEvent& e : events) {
        // A touch that goes down afresh (its end was never seen) lets go of what it held.
        if (e.phase == TouchPhase::Began) release(e.id);
        RunPass(GuiPass::Pointer, &e);
        // Released only after the pass: the control needs its hot_ entry to recognise the end of
        // its own touch. A cancelled touch is let go here without a click.
        if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled) release(e.id);
    }
    // Touches an owner captured reach its passes alone.
    if (Component* owner = input ? input->CaptureOwner() : nullptr) {
        // RunPass skips the other components while this is set, so it must be null again before
        // the drawing pass.
        only_ = owner;
        for (const TouchEvent& e : input->CapturedEvents()) {
            if (e.phase == TouchPhase::Began) release(e.id);
            RunPass(GuiPass::Pointer, &e);
            if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled) release(e.id);
        }
        only_ = nullptr;
    }
    // Only the count is reset; the old commands stay as slots for Append to refill, with their
    // strings' memory. Until this point DrawList() still gives the previous frame's list, so
    // pointer passes can read it.
    commandCount_ = 0;
    RunPass(GuiPass::Draw, nullptr);
    passesLastFrame_ = passesThisFrame_;

    // Now and then, forget the layout of components that no longer lay out.
    uint64_t frame = engine_.FrameCount();
    // Cache() stamps an entry with the frame that used it. At frame 128 an entry stamped 127 or
    // 128 stays and one stamped 126 goes.
    if (frame % 64 == 0)
        for (auto it = caches_.begin(); it != caches_.end();)
            it = it->second.frame + 1 < frame ? caches_.erase(it) : std::next(it);
}

void GuiSystem::RunPass(GuiPass pass, const TouchEvent* event) {
    ++passesThisFrame_;
    pass_ = pass;
    event_ = event;
    eventUsed_ = false;
    // Top first: lower depth, then later creation. Depths rarely change, so the list is
    // usually in order already.
    auto above = [](const Entry& a, const Entry& b) {
        if (a.depth != b.depth) return a.depth < b.depth;
        return a.order > b.order;
    };
    if (!std::is_sorted(entries_.begin(), entries_.end(), above)) Order();
    // Put back at the end, so a pass started from inside another system's callback gives that
    // system its place again.
    GuiSystem* outer = active_;
    active_ = this;
    size_t n = entries_.size();
    for (size_t k = 0; k < n; ++k) {
        // The list runs from top to bottom. With depths 0, 1 and 1000 a pointer pass visits them
        // in that order, so the top one can use the event first; layout and drawing go 1000, 1, 0,
        // so the top one paints last.
        Entry& e = entries_[pass == GuiPass::Pointer ? k : n - 1 - k];
        // An earlier callback may have destroyed this component. The stored pointer is only
        // compared with what the handle gives now, and not followed until they match; a null
        // result fails the same test.
        Component* c = static_cast<Component*>(ObjectTable::Get(e.handle));
        if (c != e.component || !c->IsActiveAndEnabled()) continue;
        if (only_ && c != only_) continue;
        BeginCallback(e);
        c->OnGui();
        EndCallback(e);
    }
    active_ = outer;
    current_ = nullptr;
    event_ = nullptr;
}

void GuiSystem::Order() {
    // A scene uses a handful of depths (HUD 1, overlays 0, pause 1000): a stable pass per
    // depth keeps the newest-first order within each without a general sort.
    int depths[8];
    int distinct = 0;
    for (const Entry& e : entries_) {
        bool known = false;
        for (int k = 0; k < distinct && !known; ++k) known = depths[k] == e.depth;
        if (known) continue;
        // A ninth distinct depth doesn't fit the array, so a general sort takes over.
        if (distinct == 8) {
            std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
                if (a.depth != b.depth) return a.depth < b.depth;
                return a.order > b.order;
            });
            return;
        }
        depths[distinct++] = e.depth;
    }
    for (int i = 1; i < distinct; ++i)  // at most eight values
        for (int j = i; j > 0 && depths[j - 1] > depths[j]; --j) std::swap(depths[j - 1], depths[j]);
    // Goes over the entries once for each depth found: depths met as 1, 0, 1000 are sorted to 0,
    // 1, 1000 and gathered in that order. The swap leaves the old list's memory in scratch_ for
    // the next call.
    scratch_.clear();
    for (int k = 0; k < distinct; ++k)
        for (const Entry& e : entries_)
            if (e.depth == depths[k]) scratch_.push_back(e);
    entries_.swap(scratch_);
}

// Sets back what a callback can change, so that one component's skin or colour doesn't leak into
// the next. Starting the counters at 0 gives the same call the same number in each pass, which
// hot_ and the layout caches rely on.
void GuiSystem::BeginCallback(Entry& e) {
    current_ = &e;
    skin_ = defaultSkin_.get();
    color_ = Color::White();
    controlCounter_ = 0;
    groupCounter_ = 0;
    groups_.clear();
    items_.clear();
    cache_ = nullptr;  // looked up on the first layout call: most components have no layout
}

// Null outside a callback. The pointer is kept for the rest of the callback, which holds even if
// caches_ grows, since an unordered_map doesn't move its elements. The frame stamp saves the entry
// from the clean-up in RunFrame.
GuiSystem::LayoutCache* GuiSystem::Cache() {
    if (!cache_ && current_) {
        cache_ = &caches_[Key(current_->handle)];
        cache_->frame = engine_.FrameCount();
    }
    return cache_;
}

void GuiSystem::EndCallback(Entry& e) {
    // The implicit screen group was opened by no call of the component, so it isn't counted: that
    // group plus one unclosed row is two groups, reported as one.
    size_t open = groups_.size() - (!groups_.empty() && groups_.front().implicit ? 1 : 0);
    if (open > 0)
        ReportLayoutMistake(e.component,
                            "a GUI pass ended with " + std::to_string(open) + " layout group(s) left open");
    groups_.clear();
    // Picks up a SetDepth made in the callback; the next RunPass compares these copies to see
    // whether the list needs sorting again.
    e.depth = e.component->guiDepth;
    current_ = nullptr;
    cache_ = nullptr;
}

// ---------------------------------------------------------------- drawing

const GuiStyle* GuiSystem::Resolve(const GuiStyleRef& ref, const GuiStyle& fallback, std::string_view* name) const {
    // A style object wins over a name, and a name over the control's default. `name` is only a
    // view into the style or the reference, so it must be used while they live; Append copies it.
    if (ref.Style()) {
        *name = ref.Style()->name;
        return ref.Style();
    }
    if (ref.Named()) {
        *name = ref.Name();
        const GuiStyle* s = skin_->FindStyle(ref.Name());
        // `name` keeps the requested name here, so the draw list shows which style was asked for
        // even though the invisible one is drawn.
        return s ? s : &invisible_;
    }
    *name = fallback.name;
    return &fallback;
}

// Fills the next slot, adding one only when the old ones are used up. A reused slot still holds an
// earlier frame's command, so each field has to be set here, including any added to GuiDrawCommand
// later. The returned reference lasts until the next Append, which may move the vector.
GuiDrawCommand& GuiSystem::Append(GuiCommandKind kind, Rect rect, const GuiStyle* style, std::string_view styleName,
                                  std::string_view text, bool on, GuiState state) {
    if (commandCount_ == commands_.size()) commands_.emplace_back();
    GuiDrawCommand& c = commands_[commandCount_++];
    const GuiStyleState& look = style->State(state, on);
    c.kind = kind;
    c.rect = rect;
    c.style.assign(styleName);
    c.text.assign(text);
    c.texture.assign(look.backgroundTexture);
    c.color = color_;
    c.background = look.background;
    c.textColor = look.textColor;
    c.textLayout = style->TextLayout();
    c.state = state;
    c.on = on;
    c.depth = current_ ? current_->component->guiDepth : 0;
    return c;
}

// ---------------------------------------------------------------- pointer

Vector2 GuiSystem::ToGui(Vector2 p) const { return {p.x, static_cast<float>(engine_.ScreenHeight()) - p.y}; }

// A touch id has at most one entry, because a new press overwrites the one it finds. The pointer
// is good only until hot_ changes.
GuiSystem::Hot* GuiSystem::FindHot(int touchId) {
    for (Hot& h : hot_)
        if (h.touchId == touchId) return &h;
    return nullptr;
}

// Leaves `*touchId` alone when it returns false. If two touches hold the control, the one stored
// first is given.
bool GuiSystem::IsHot(int control, int* touchId) const {
    for (const Hot& h : hot_)
        if (h.component == current_->handle && h.control == control) {
            *touchId = h.touchId;
            return true;
        }
    return false;
}

// A click takes two pointer passes. Touch 7 going down inside control 2 stores {7, component, 2};
// when touch 7 ends, only the control that matches this entry tests its rectangle and may return
// true. Moves are ignored, so a finger may slide off and come back before it lifts.
bool GuiSystem::Clickable(Rect rect, int control, GuiState* state) {
    bool clicked = false;
    if (pass_ == GuiPass::Pointer && event_) {
        Vector2 at = ToGui(event_->position);
        switch (event_->phase) {
            case TouchPhase::Began:
                // Pointer passes run top first, so marking the event used keeps controls
                // underneath from taking the same press.
                if (!eventUsed_ && rect.Contains(at)) {
                    eventUsed_ = true;
                    if (Hot* h = FindHot(event_->id)) *h = {event_->id, current_->handle, control};
                    else hot_.push_back({event_->id, current_->handle, control});
                }
                break;
            case TouchPhase::Ended: {
                Hot* h = FindHot(event_->id);
                if (h && h->component == current_->handle && h->control == control) {
                    // Lifting outside the rectangle is no click, yet the event still counts as
                    // used.
                    clicked = rect.Contains(at);
                    eventUsed_ = true;
                }
                break;
            }
            default: break;
        }
    }
    *state = GuiState::Normal;
    // The pressed look needs a held touch that is over the control right now. A tap that begins
    // and ends within one frame is released before the drawing pass, so it draws as normal.
    if (pass_ == GuiPass::Draw) {
        int touch = 0;
        if (IsHot(control, &touch))
            if (Input* input = engine_.Find<Input>())
                for (const Touch& t : input->Touches())
                    if (t.id == touch && rect.Contains(ToGui(t.position))) *state = GuiState::Active;
    }
    return clicked;
}

// ---------------------------------------------------------------- GUI

void GUI::Box(Rect rect, std::string_view text, GuiStyleRef style) {
    GuiSystem* g = GuiSystem::active_;
    if (!g || !g->current_ || g->pass_ != GuiPass::Draw) return;
    std::string_view name;
    const GuiStyle* s = g->Resolve(style, g->skin_->box, &name);
    g->Append(GuiCommandKind::Box, rect, s, name, text, false, GuiState::Normal);
}

void GUI::Label(Rect rect, std::string_view text, GuiStyleRef style) {
    GuiSystem* g = GuiSystem::active_;
    if (!g || !g->current_ || g->pass_ != GuiPass::Draw) return;
    std::string_view name;
    const GuiStyle* s = g->Resolve(style, g->skin_->label, &name);
    g->Append(GuiCommandKind::Label, rect, s, name, text, false, GuiState::Normal);
}

bool GUI::Button(Rect rect, std::string_view text, GuiStyleRef style) {
    GuiSystem* g = GuiSystem::active_;
    if (!g || !g->current_) return false;
    // Counted in every pass, not only where it matters: skipping a button in one pass would shift
    // the numbers of the controls after it. Boxes, labels and textures take no number.
    int id = g->controlCounter_++;
    GuiState state;
    bool clicked = g->Clickable(rect, id, &state);
    if (g->pass_ == GuiPass::Draw) {
        std::string_view name;
        const GuiStyle* s = g->Resolve(style, g->skin_->button, &name);
        g->Append(GuiCommandKind::Button, rect, s, name, text, false, state);
    }
    return clicked;
}

bool GUI::Toggle(Rect rect, bool value, std::string_view text, GuiStyleRef style) {
    GuiSystem* g = GuiSystem::active_;
    if (!g || !g->current_) return value;
    int id = g->controlCounter_++;
    GuiState state;
    // The flip happens in a pointer pass, and the drawing pass shows the value passed in then, so
    // the caller has to store what this returns.
    if (g->Clickable(rect, id, &state)) value = !value;
    if (g->pass_ == GuiPass::Draw) {
        std::string_view name;
        const GuiStyle* s = g->Resolve(style, g->skin_->toggle, &name);
        g->Append(GuiCommandKind::Toggle, rect, s, name, text, value, state);
    }
    return value;
}

float GUI::HorizontalSlider(Rect rect, float value, float left, float right, GuiStyleRef slider, GuiStyleRef thumb) {
    GuiSystem* g = GuiSystem::active_;
    if (!g || !g->current_) return value;
    int id = g->controlCounter_++;
    std::string_view trackName, thumbName;
    // Resolved in pointer passes too, because the thumb's width decides which value a touch
    // position means.
    const GuiStyle* ts = g->Resolve(slider, g->skin_->horizontalSlider, &trackName);
    const GuiStyle* hs = g->Resolve(thumb, g->skin_->horizontalSliderThumb, &thumbName);
    Rect track{rect.x, rect.y, rect.width, ts->fixedHeight > 0 ? ts->fixedHeight : rect.height};
    float thumbH = hs->fixedHeight > 0 ? hs->fixedHeight : track.height;
    float thumbW = hs->fixedWidth > 0 ? hs->fixedWidth : thumbH;
    // The thumb's centre travels this far. In a 200 wide slider with a 20 wide thumb it is 180, so
    // a touch 100 from the left edge gives (100 - 10) / 180 = 0.5, which is 5 on a range of 0 to
    // 10.
    float usable = rect.width - thumbW;
    auto valueAt = [&](float x) {
        // No travel or an empty range would divide by zero below or mean nothing, so the value is
        // `left`.
        if (usable <= 0 || right == left) return left;
        float t = Clamp01((x - rect.x - thumbW * 0.5f) / usable);
        return left + t * (right - left);
    };
    if (g->pass_ == GuiPass::Pointer && g->event_) {
        const TouchEvent& e = *g->event_;
        Vector2 at = g->ToGui(e.position);
        GuiSystem::Hot* h = g->FindHot(e.id);
        bool mine = h && h->component == g->current_->handle && h->control == id;
        if (e.phase == TouchPhase::Began && !g->eventUsed_ && rect.Contains(at)) {
            g->eventUsed_ = true;
            if (h) *h = {e.id, g->current_->handle, id};
            else g->hot_.push_back({e.id, g->current_->handle, id});
            value = valueAt(at.x);
        } else if (mine && (e.phase == TouchPhase::Moved || e.phase == TouchPhase::Ended)) {
            g->eventUsed_ = true;
            value = valueAt(at.x);
        }
    }
    if (g->pass_ == GuiPass::Draw) {
        int touch = 0;
        bool held = g->IsHot(id, &touch);
        // `left` may be the larger end, but Clamp gets its bounds in order. From 10 down to 0, the
        // value 7.5 gives (7.5 - 10) / (0 - 10) = 0.25 of the way. Only the drawing is clamped: a
        // value of 12 shows at the end and is still returned as 12.
        float lo = std::min(left, right), hi = std::max(left, right);
        float shown = right == left ? 0 : (Clamp(value, lo, hi) - left) / (right - left);
        Rect thumbRect{rect.x + shown * std::max(usable, 0.0f), track.y, thumbW, thumbH};
        // The track goes in before the thumb, so the thumb is drawn over it.
        g->Append(GuiCommandKind::Slider, track, ts, trackName, {}, false, held ? GuiState::Active : GuiState::Normal);
        g->Append(GuiCommandKind::SliderThumb, thumbRect, hs, thumbName, {}, false,
                  held ? GuiState::Active : GuiState::Normal);
    }
    return value;
}

void GUI::DrawTexture(Rect rect, const Asset* texture) {
    GuiSystem* g = GuiSystem::active_;
    if (!g || !g->current_ || g->pass_ != GuiPass::Draw || !texture) return;
    // The white background leaves the texture tinted by the GUI colour alone.
    static const GuiStyle plain = [] {
        GuiStyle s;
        s.normal.background = Color::White();
        return s;
    }();
    GuiDrawCommand& c = g->Append(GuiCommandKind::Texture, rect, &plain, {}, {}, false, GuiState::Normal);
    // Replaces the background texture that Append took from the style.
    c.texture.assign(texture->Path());
}

Color GUI::GetColor() { return GuiSystem::active_ ? GuiSystem::active_->color_ : Color::White(); }
void GUI::SetColor(Color color) {
    if (GuiSystem::active_) GuiSystem::active_->color_ = color;
}

int GUI::Depth() {
    GuiSystem* g = GuiSystem::active_;
    return g && g->current_ ? g->current_->component->guiDepth : 0;
}
void GUI::SetDepth(int depth) {
    GuiSystem* g = GuiSystem::active_;
    // Commands drawn after this call carry the new depth at once; the running order follows only
    // in the next pass.
    if (g && g->current_) g->current_->component->guiDepth = depth;
}

// Tries the running system, then the current engine's, and last a built-in skin shared by callers
// that have no engine; changes to that one last as long as the process.
GuiSkin& GUI::DefaultSkin() {
    if (GuiSystem::active_) return GuiSystem::active_->DefaultSkin();
    if (Engine* e = Engine::CurrentOrNull()) return e->Get<GuiSystem>().DefaultSkin();
    static std::shared_ptr<GuiSkin> fallback = GuiSkin::BuiltIn();
    return *fallback;
}

GuiSkin& GUI::Skin() {
    GuiSystem* g = GuiSystem::active_;
    return g && g->skin_ ? *g->skin_ : DefaultSkin();
}
void GUI::SetSkin(GuiSkin* skin) {
    GuiSystem* g = GuiSystem::active_;
    // Held as a bare pointer, so the skin must live until the callback ends.
    if (g) g->skin_ = skin ? skin : g->defaultSkin_.get();
}

// Outside a pass this also gives Layout, so it can't tell whether a pass is running.
GuiPass GUI::CurrentPass() { return GuiSystem::active_ ? GuiSystem::active_->pass_ : GuiPass::Layout; }
// RunPass counts a pass before its callbacks run, hence the minus one: the layout pass is 0.
int GUI::PassIndex() { return GuiSystem::active_ ? GuiSystem::active_->passesThisFrame_ - 1 : 0; }
bool GUI::IsFirstPassOfFrame() { return GuiSystem::active_ && GuiSystem::active_->passesThisFrame_ == 1; }
bool GUI::IsDrawPass() { return GuiSystem::active_ && GuiSystem::active_->pass_ == GuiPass::Draw; }
const TouchEvent* GUI::CurrentEvent() { return GuiSystem::active_ ? GuiSystem::active_->event_ : nullptr; }

namespace {
float ScreenHeightNow() {
    Engine* e = Engine::CurrentOrNull();
    return e ? static_cast<float>(e->ScreenHeight()) : 0.0f;
}
}  // namespace

// The y of a touch rectangle is its lower edge. On a 600 high screen, y 50 and height 100 give 600
// - 50 - 100 = 450.
Rect GUI::ToTouchRect(Rect r) { return {r.x, ScreenHeightNow() - r.y - r.height, r.width, r.height}; }
Vector2 GUI::TouchToGui(Vector2 p) { return {p.x, ScreenHeightNow() - p.y}; }

// Outside a pass it asks the current engine's system. RunFrame releases a touch after its last
// pass, so this is still true in the pass of the touch's end and false from the next one on.
bool GUI::IsTouchOnControl(int touchId) {
    GuiSystem* g = GuiSystem::active_;
    if (!g) {
        Engine* e = Engine::CurrentOrNull();
        g = e ? e->Find<GuiSystem>() : nullptr;
    }
    return g && g->FindHot(touchId) != nullptr;
}

}  // namespace bh
