#pragma once
// The immediate-mode GUI. Every frame, in the frame's Gui phase, the engine runs the GUI pass
// (Component::OnGui) of every started, enabled component on an active object several times (the
// engine lists the components whose type overrides OnGui, so the others cost the GUI nothing):
//
//   1. a layout pass           (measures automatic-layout groups; draws nothing, reports nothing)
//   2. one pointer pass for each touch event of the frame (Input::FrameEvents(), in order)
//   3. a drawing pass          (appends to the draw list)
//
// so at least two passes a frame. Within a pass, components run by GUI depth: a lower depth is
// drawn over a higher one and sees pointer events first (pointer passes run lowest depth first,
// layout and drawing passes highest depth first; equal depths: the later-created component is
// on top). A component sets its depth inside its pass (GUI::SetDepth); it orders the passes that
// follow. At the start of each component's pass the skin is the default skin and the GUI colour
// opaque white.
//
// Rectangles are (x, y, width, height) in pixels from the top-left corner; touches arrive from the
// bottom-left and are turned over here. A button reports its click in the pass of the touch's end,
// once per tap, when the touch went down inside it and ends inside it. Boxes, labels and textures
// never take input, so a button under an overlay box still gets its click. See docs/gui.md.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/gui/gui_style.h"
#include "platform/input/input.h"

namespace bh {

enum class GuiPass { Layout, Pointer, Draw };
const char* GuiPassName(GuiPass pass);

enum class GuiCommandKind { Box, Label, Button, Toggle, Slider, SliderThumb, Texture };
const char* GuiCommandKindName(GuiCommandKind kind);

// One entry of the draw list, everything resolved: the renderer needs no skin to draw it. The
// renderer multiplies `background`, the texture and `textColor` by `color`.
struct GuiDrawCommand {
    GuiCommandKind kind = GuiCommandKind::Box;
    Rect rect;
    std::string style;    // the style's name ("" for an unnamed style object)
    std::string text;     // UTF-8
    std::string texture;  // content path: the drawn texture, or the style state's background
    Color color;          // the GUI colour at the call
    Color background = Color::Clear();
    Color textColor = Color::Black();
    GuiTextLayout textLayout;
    GuiState state = GuiState::Normal;
    bool on = false;  // a toggle that is on
    int depth = 0;    // the drawing component's GUI depth
};

// Names a style for a control: a style object, a style name looked up in the current skin, or
// nothing (the control's default style of the current skin). A name the skin lacks draws with
// an invisible style, without error.
class GuiStyleRef {
public:
    GuiStyleRef() = default;
    GuiStyleRef(const GuiStyle& style) : style_(&style) {}
    GuiStyleRef(std::string_view name) : name_(name), named_(true) {}
    GuiStyleRef(const char* name) : name_(name), named_(true) {}
    GuiStyleRef(const std::string& name) : name_(name), named_(true) {}

    const GuiStyle* Style() const { return style_; }
    std::string_view Name() const { return name_; }
    bool Named() const { return named_; }

private:
    const GuiStyle* style_ = nullptr;
    std::string_view name_;
    bool named_ = false;
};

// Sizes for automatic-layout controls: GuiLayout::Height(40).Width(120). Pixels; unset sizes
// come from the style's fixed size, else the text (height) or the group (width).
struct GuiLayoutOptions {
    float width = -1, height = -1;
    GuiLayoutOptions Width(float w) const { return {w, height}; }
    GuiLayoutOptions Height(float h) const { return {width, h}; }
};

// The immediate-mode calls, valid inside a GUI pass. Outside one they draw nothing and report
// nothing (buttons false, toggles and sliders return the value given).
class GUI {
public:
    static void Box(Rect rect, std::string_view text = {}, GuiStyleRef style = {});
    static void Label(Rect rect, std::string_view text, GuiStyleRef style = {});
    // True in the pass where a tap that went down inside ends inside (once per tap).
    static bool Button(Rect rect, std::string_view text, GuiStyleRef style = {});
    // The new value: flipped by a tap as a button is clicked.
    static bool Toggle(Rect rect, bool value, std::string_view text, GuiStyleRef style = {});
    // The new value in left..right: a touch that goes down on the slider moves the thumb to it and
    // drags it until it ends. The track is as high as the slider style's fixed height (else the
    // rectangle), the thumb as wide and high as the thumb style's fixed size (else square).
    static float HorizontalSlider(Rect rect, float value, float left, float right, GuiStyleRef slider = {},
                                  GuiStyleRef thumb = {});
    // A texture stretched over the rectangle. A missing texture draws nothing.
    static void DrawTexture(Rect rect, const Asset* texture);
    template <class T>
    static void DrawTexture(Rect rect, const AssetRef<T>& texture) {
        DrawTexture(rect, static_cast<const Asset*>(texture.Get()));
    }

    // The GUI colour tints (and its alpha fades) everything drawn after it in this pass.
    static Color GetColor();
    static void SetColor(Color color);
    // The current component's GUI depth (lower is on top); applies from the next pass on.
    static int Depth();
    static void SetDepth(int depth);
    // The skin of the rest of this pass; null means the default skin.
    static GuiSkin& Skin();
    static void SetSkin(GuiSkin* skin);
    template <class T>
    static void SetSkin(const AssetRef<T>& skin) {
        SetSkin(static_cast<GuiSkin*>(skin.Get()));
    }
    // The default skin (content/skins/default.json, else the built-in look), shared and mutable.
    static GuiSkin& DefaultSkin();

    // Which pass is running, and its number in this frame (0 = the layout pass).
    static GuiPass CurrentPass();
    static int PassIndex();
    // True in exactly one pass a frame (the layout pass): the place for work that must happen once
    // a frame, such as touch tests that toggle something on a touch's "began" phase.
    static bool IsFirstPassOfFrame();
    static bool IsDrawPass();
    // The touch event of a pointer pass; null in the layout and drawing passes.
    static const TouchEvent* CurrentEvent();
    // A GUI rectangle (top-left origin) turned into touch coordinates (bottom-left origin):
    // (x, H - y - height, width, height), for touch tests; and a touch position turned into a
    // GUI point. H is the engine's screen height.
    static Rect ToTouchRect(Rect guiRect);
    static Vector2 TouchToGui(Vector2 touchPosition);
    // True while the touch with this id is held by a button, toggle or slider: from the pointer
    // pass in which it went down on the control until it ends. Lets touch tests skip it.
    static bool IsTouchOnControl(int touchId);
};

// Automatic layout: areas at a rectangle, inside them top-to-bottom flow; rows (horizontal
// groups) flow left to right. A control with no width takes the group's width in a column and an
// equal share of what fixed widths leave in a row (the share is measured in the pass before:
// the layout pass makes it right for every pass that reports or draws). Spaces are exact; there
// are no margins. Layout calls outside an area use the whole screen as one.
class GuiLayout {
public:
    static GuiLayoutOptions Width(float w) { return {w, -1}; }
    static GuiLayoutOptions Height(float h) { return {-1, h}; }

    static void BeginArea(Rect rect);
    static void EndArea();
    static void BeginHorizontal(GuiLayoutOptions options = {});
    static void EndHorizontal();
    static void BeginVertical(GuiLayoutOptions options = {});
    static void EndVertical();
    // Empty room of `pixels` in the flow direction of the current group.
    static void Space(float pixels);

    static void Box(std::string_view text, GuiStyleRef style = {}, GuiLayoutOptions options = {});
    static void Label(std::string_view text, GuiStyleRef style = {}, GuiLayoutOptions options = {});
    static bool Button(std::string_view text, GuiStyleRef style = {}, GuiLayoutOptions options = {});
    static bool Toggle(bool value, std::string_view text, GuiStyleRef style = {}, GuiLayoutOptions options = {});
    // The rectangle the next control with these sizes would get (advances the flow).
    static Rect GetRect(std::string_view text, GuiStyleRef style = {}, GuiLayoutOptions options = {});
};

// The service that runs the passes and keeps the draw list. Made with the Input service (see
// Input's constructor), so every engine that reads touches runs its GUI.
class GuiSystem final : public Service {
public:
    explicit GuiSystem(Engine& engine);
    ~GuiSystem() override;

    // The draw list of the last drawing pass, in drawing order (bottom first).
    std::span<const GuiDrawCommand> DrawList() const { return {commands_.data(), commandCount_}; }
    // GUI passes run in the last frame (layout + one per event + drawing).
    int PassesLastFrame() const { return passesLastFrame_; }
    GuiSkin& DefaultSkin() { return *defaultSkin_; }

private:
    friend class GUI;
    friend class GuiLayout;

    struct Entry {
        Handle handle;
        Component* component;
        int depth;
        size_t order;  // creation order in the engine's list
    };
    struct Hot {
        int touchId;
        Handle component;
        int control;
    };
    struct GroupStats {
        float fixedTotal = 0;
        int expandCount = 0;
    };
    struct LayoutCache {
        std::vector<GroupStats> groups;  // by group ordinal within the component's pass
        uint64_t frame = 0;
    };
    struct Group {
        Rect rect;
        bool horizontal = false;
        bool area = false;
        bool implicit = false;  // the whole screen, for layout calls outside an area
        float cursor = 0;       // along the flow
        float cross = 0;        // largest size across the flow
        int ordinal = -1;
        float fixedTotal = 0;
        int expandCount = 0;
        float fixedCross = -1;  // a row's or column's own given height / width
        size_t itemStart = 0;   // this group's first entry in items_ (drawing pass)
    };
    // What a row placed, in the drawing pass, so that a row whose shares were measured on a
    // different structure (a click changed the page) is put right before the frame is shown.
    struct LayoutItem {
        bool expand;
        float x, width;
        size_t firstCommand;  // the item's draw commands run to the next item's first
    };

    void RunFrame();
    void RunPass(GuiPass pass, const TouchEvent* event);
    void Order();
    void BeginCallback(Entry& e);
    void EndCallback(Entry& e);
    GuiDrawCommand& Append(GuiCommandKind kind, Rect rect, const GuiStyle* style, std::string_view styleName,
                           std::string_view text, bool on, GuiState state);
    const GuiStyle* Resolve(const GuiStyleRef& ref, const GuiStyle& fallback, std::string_view* name) const;
    // Pointer handling of a clickable control; returns true on a click. `kind` only for sliders.
    bool Clickable(Rect rect, int control, GuiState* state);
    Hot* FindHot(int touchId);
    bool IsHot(int control, int* touchId) const;
    Vector2 ToGui(Vector2 touchPosition) const;
    // Layout (gui_layout.cpp).
    // Layout misuse is a programming mistake that repeats every pass: each kind is reported once
    // per component type.
    static void ReportLayoutMistake(const Component* c, const std::string& problem);
    Group& TopGroup();
    Rect Place(float width, float height, bool fixedWidth, bool fixedHeight);
    const GroupStats* PreviousStats(int ordinal);
    LayoutCache* Cache();
    void BeginGroup(bool horizontal, GuiLayoutOptions options);
    void EndGroup(bool horizontal);
    void AddItem(Group& row, bool expand, float x, float width);
    void Relayout(const Group& row);
    Rect LayoutRect(std::string_view text, const GuiStyle& style, GuiLayoutOptions options);

    static GuiSystem* active_;  // the system whose passes are running

    Engine& engine_;
    std::shared_ptr<GuiSkin> defaultSkin_;
    std::vector<Entry> entries_, scratch_;
    std::vector<GuiDrawCommand> commands_;
    size_t commandCount_ = 0;
    std::vector<Hot> hot_;
    std::unordered_map<uint64_t, LayoutCache> caches_;
    int passesLastFrame_ = 0;
    int passesThisFrame_ = 0;
    GuiStyle invisible_;

    // The running pass and callback.
    GuiPass pass_ = GuiPass::Layout;
    const TouchEvent* event_ = nullptr;
    bool eventUsed_ = false;
    Entry* current_ = nullptr;
    Component* only_ = nullptr;  // pointer passes of captured touches run this component alone
    GuiSkin* skin_ = nullptr;
    Color color_ = Color::White();
    int controlCounter_ = 0;
    int groupCounter_ = 0;
    LayoutCache* cache_ = nullptr;
    std::vector<Group> groups_;
    std::vector<LayoutItem> items_;
};

}  // namespace bh
