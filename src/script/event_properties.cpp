// SDL_Event's fields by name, so that scripts need no byte offsets, and the constants to compare
// them with. A field is answered only by the event types whose layout holds it: reading a key
// from a mouse event would otherwise give whatever bytes share its place in SDL's union.
#include "script/event_properties.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "input/engine_events.h"

namespace {

struct NamedValue {
    const char* name;
    long long value;
};

// pygame's names for SDL's event types. The engine's own gestures are named separately: their
// numbers are only known once SDL has registered them.
const NamedValue eventTypes[] = {
    {"QUIT", SDL_QUIT},
    {"KEYDOWN", SDL_KEYDOWN},
    {"KEYUP", SDL_KEYUP},
    {"MOUSEMOTION", SDL_MOUSEMOTION},
    {"MOUSEBUTTONDOWN", SDL_MOUSEBUTTONDOWN},
    {"MOUSEBUTTONUP", SDL_MOUSEBUTTONUP},
    {"MOUSEWHEEL", SDL_MOUSEWHEEL},
    {"TEXTINPUT", SDL_TEXTINPUT},
    {"WINDOWEVENT", SDL_WINDOWEVENT},
};

#define OMRA_KEY(name) {"K_" #name, SDLK_##name}
const NamedValue keys[] = {
    OMRA_KEY(a), OMRA_KEY(b), OMRA_KEY(c), OMRA_KEY(d), OMRA_KEY(e), OMRA_KEY(f), OMRA_KEY(g), OMRA_KEY(h),
    OMRA_KEY(i), OMRA_KEY(j), OMRA_KEY(k), OMRA_KEY(l), OMRA_KEY(m), OMRA_KEY(n), OMRA_KEY(o), OMRA_KEY(p),
    OMRA_KEY(q), OMRA_KEY(r), OMRA_KEY(s), OMRA_KEY(t), OMRA_KEY(u), OMRA_KEY(v), OMRA_KEY(w), OMRA_KEY(x),
    OMRA_KEY(y), OMRA_KEY(z),
    OMRA_KEY(0), OMRA_KEY(1), OMRA_KEY(2), OMRA_KEY(3), OMRA_KEY(4), OMRA_KEY(5), OMRA_KEY(6), OMRA_KEY(7),
    OMRA_KEY(8), OMRA_KEY(9),
    OMRA_KEY(ESCAPE), OMRA_KEY(RETURN), OMRA_KEY(SPACE), OMRA_KEY(TAB), OMRA_KEY(BACKSPACE), OMRA_KEY(DELETE),
    OMRA_KEY(LEFT), OMRA_KEY(RIGHT), OMRA_KEY(UP), OMRA_KEY(DOWN),
    OMRA_KEY(F1), OMRA_KEY(F2), OMRA_KEY(F3), OMRA_KEY(F4), OMRA_KEY(F5), OMRA_KEY(F6), OMRA_KEY(F7),
    OMRA_KEY(F8), OMRA_KEY(F9), OMRA_KEY(F10), OMRA_KEY(F11), OMRA_KEY(F12),
    OMRA_KEY(LSHIFT), OMRA_KEY(RSHIFT), OMRA_KEY(LCTRL), OMRA_KEY(RCTRL), OMRA_KEY(LALT), OMRA_KEY(RALT),
};
#undef OMRA_KEY

#define OMRA_MOD(name) {"KMOD_" #name, KMOD_##name}
const NamedValue modifierBits[] = {
    OMRA_MOD(NONE), OMRA_MOD(SHIFT), OMRA_MOD(CTRL), OMRA_MOD(ALT),
    OMRA_MOD(LSHIFT), OMRA_MOD(RSHIFT), OMRA_MOD(LCTRL), OMRA_MOD(RCTRL), OMRA_MOD(LALT), OMRA_MOD(RALT),
};
#undef OMRA_MOD

const NamedValue mouseButtonNumbers[] = {
    {"BUTTON_LEFT", SDL_BUTTON_LEFT},
    {"BUTTON_MIDDLE", SDL_BUTTON_MIDDLE},
    {"BUTTON_RIGHT", SDL_BUTTON_RIGHT},
};

std::vector<NamedValue> engineEventTypes() {
    return {{"EVENT_CLICK", EVENT_CLICK},
            {"EVENT_LONG_CLICK_BEGIN", EVENT_LONG_CLICK_BEGIN},
            {"EVENT_LONG_CLICK_MOTION", EVENT_LONG_CLICK_MOTION},
            {"EVENT_LONG_CLICK_END", EVENT_LONG_CLICK_END},
            {"EVENT_DRAG_BEGIN", EVENT_DRAG_BEGIN},
            {"EVENT_DRAG_MOTION", EVENT_DRAG_MOTION},
            {"EVENT_DRAG_END", EVENT_DRAG_END}};
}

// The module's name for an event type, or its number in hexadecimal as SDL's headers write it.
std::string eventTypeName(Uint32 type) {
    for (const NamedValue& named : eventTypes)
        if (named.value == type) return named.name;
    for (const NamedValue& named : engineEventTypes())
        if (named.value == type) return named.name;
    char hex[16];
    std::snprintf(hex, sizeof(hex), "0x%X", static_cast<unsigned>(type));
    return hex;
}

// Raises AttributeError unless `event` is of one of `types`: the message names the event's type
// and the types that have the field.
void requireField(const SDL_Event& event, const char* field, const std::vector<Uint32>& types) {
    for (Uint32 type : types)
        if (event.type == type) return;
    std::string owners;
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (i > 0) owners += i + 1 == types.size() ? " and " : ", ";
        owners += eventTypeName(types[i]);
    }
    throw py::attribute_error("SDL_Event of type " + eventTypeName(event.type) + " has no '" + field + "': only " + owners +
                              " events have it");
}

// Which event types carry each field. The engine's gestures are copies of SDL's mouse events: a
// left-button release for EVENT_CLICK, EVENT_LONG_CLICK_END and EVENT_DRAG_END, a motion for
// EVENT_LONG_CLICK_MOTION, EVENT_DRAG_BEGIN and EVENT_DRAG_MOTION, and a zero-filled event holding
// only the pointer position for EVENT_LONG_CLICK_BEGIN; each answers what its payload holds.
struct FieldTypes {
    std::vector<Uint32> key{SDL_KEYDOWN, SDL_KEYUP};
    std::vector<Uint32> pos{SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,
                            EVENT_CLICK, EVENT_LONG_CLICK_BEGIN, EVENT_LONG_CLICK_MOTION, EVENT_LONG_CLICK_END,
                            EVENT_DRAG_BEGIN, EVENT_DRAG_MOTION, EVENT_DRAG_END};
    std::vector<Uint32> rel{SDL_MOUSEMOTION, EVENT_LONG_CLICK_MOTION, EVENT_DRAG_BEGIN, EVENT_DRAG_MOTION};
    std::vector<Uint32> button{SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP,
                               EVENT_CLICK, EVENT_LONG_CLICK_BEGIN, EVENT_LONG_CLICK_MOTION, EVENT_LONG_CLICK_END,
                               EVENT_DRAG_BEGIN, EVENT_DRAG_MOTION, EVENT_DRAG_END};
    std::vector<Uint32> clicks{SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, EVENT_CLICK, EVENT_LONG_CLICK_END, EVENT_DRAG_END};
    std::vector<Uint32> wheel{SDL_MOUSEWHEEL};
    std::vector<Uint32> text{SDL_TEXTINPUT};
};

// Built on first use: the engine's event numbers are set when the library loads.
const FieldTypes& fieldTypes() {
    static const FieldTypes types;
    return types;
}

const SDL_Keysym& keysym(const SDL_Event& event, const char* field) {
    requireField(event, field, fieldTypes().key);
    return event.key.keysym;
}

bool keyRepeat(const SDL_Event& event) {
    requireField(event, "repeat", fieldTypes().key);
    return event.key.repeat != 0;
}

glm::ivec2 position(const SDL_Event& event) {
    requireField(event, "pos", fieldTypes().pos);
    if (event.type == SDL_MOUSEWHEEL) return {event.wheel.mouseX, event.wheel.mouseY};
    if (event.type == SDL_MOUSEMOTION) return {event.motion.x, event.motion.y};
    // Button events and every gesture hold the position at the same place (offsets 20 and 24).
    return {event.button.x, event.button.y};
}

glm::ivec2 relativeMotion(const SDL_Event& event) {
    requireField(event, "rel", fieldTypes().rel);
    return {event.motion.xrel, event.motion.yrel};
}

int buttonNumber(const SDL_Event& event) {
    requireField(event, "button", fieldTypes().button);
    // Gestures are recognised for the left button only; the motion copies hold a button mask
    // where a button event holds its number, so the gesture's button is answered for all seven.
    if (event.type >= firstEngineEvent() && event.type <= lastEngineEvent()) return SDL_BUTTON_LEFT;
    return event.button.button;
}

int clickCount(const SDL_Event& event) {
    requireField(event, "clicks", fieldTypes().clicks);
    return event.button.clicks;
}

glm::vec2 wheelMotion(const SDL_Event& event) {
    requireField(event, "wheel", fieldTypes().wheel);
    return {event.wheel.preciseX, event.wheel.preciseY};
}

// SDL's text is UTF-8 ending at a NUL within its 32 bytes; a pushed event may fill them all or
// hold bytes that are no UTF-8, which are replaced rather than refused.
py::str inputText(const SDL_Event& event) {
    requireField(event, "text", fieldTypes().text);
    const std::size_t length = strnlen(event.text.text, sizeof(event.text.text));
    PyObject* text = PyUnicode_DecodeUTF8(event.text.text, static_cast<Py_ssize_t>(length), "replace");
    if (!text) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

void addConstants(py::module_& m, const NamedValue* begin, const NamedValue* end) {
    for (const NamedValue* named = begin; named != end; ++named) m.attr(named->name) = named->value;
}

}  // namespace

void defineEventFields(py::class_<SDL_Event>& event) {
    event
        .def_property_readonly("type", [](const SDL_Event& e) { return e.type; },
                               "The event type: QUIT, KEYDOWN, MOUSEMOTION..., EVENT_CLICK... or a script's own SDL user event.")
        .def_property_readonly("key", [](const SDL_Event& e) { return keysym(e, "key").sym; },
                               "KEYDOWN and KEYUP: the key's SDL keycode, to compare with K_a, K_ESCAPE...\n\n"
                               "Raises AttributeError for other event types.")
        .def_property_readonly("scancode", [](const SDL_Event& e) { return static_cast<int>(keysym(e, "scancode").scancode); },
                               "KEYDOWN and KEYUP: SDL's scancode, the key's place on the keyboard whatever its layout.\n\n"
                               "Raises AttributeError for other event types.")
        .def_property_readonly("mod", [](const SDL_Event& e) { return static_cast<int>(keysym(e, "mod").mod); },
                               "KEYDOWN and KEYUP: the modifiers held, a mask to test with KMOD_SHIFT, KMOD_CTRL, KMOD_ALT...\n\n"
                               "Raises AttributeError for other event types.")
        .def_property_readonly("repeat", &keyRepeat,
                               "KEYDOWN and KEYUP: whether the event comes from the key being held (key repeat).\n\n"
                               "Raises AttributeError for other event types.")
        .def_property_readonly("pos", &position,
                               "Mouse events and the engine's seven gestures: the pointer in window pixels (iVec2).\n"
                               "For MOUSEWHEEL, where the pointer was; for EVENT_CLICK, EVENT_LONG_CLICK_END and\n"
                               "EVENT_DRAG_END, where the button was released; for EVENT_LONG_CLICK_BEGIN, where the\n"
                               "pointer was when the hold became a long click.\n\n"
                               "Raises AttributeError for other event types.")
        .def_property_readonly("rel", &relativeMotion,
                               "MOUSEMOTION, EVENT_LONG_CLICK_MOTION and EVENT_DRAG_MOTION: the motion since the last\n"
                               "motion event, in pixels (iVec2). EVENT_DRAG_BEGIN: the displacement from the press.\n\n"
                               "Raises AttributeError for other event types (the releases and EVENT_LONG_CLICK_BEGIN\n"
                               "carry no motion).")
        .def_property_readonly("button", &buttonNumber,
                               "MOUSEBUTTONDOWN and MOUSEBUTTONUP: the button, to compare with BUTTON_LEFT,\n"
                               "BUTTON_MIDDLE, BUTTON_RIGHT. The seven engine gestures: BUTTON_LEFT, the only button\n"
                               "whose gestures the engine recognises.\n\n"
                               "Raises AttributeError for other event types.")
        .def_property_readonly("clicks", &clickCount,
                               "MOUSEBUTTONDOWN and MOUSEBUTTONUP: SDL's count of quick presses in a row (2 for a double\n"
                               "click). EVENT_CLICK, EVENT_LONG_CLICK_END and EVENT_DRAG_END: that count for the release\n"
                               "that ended the gesture.\n\n"
                               "Raises AttributeError for other event types (the motions and EVENT_LONG_CLICK_BEGIN).")
        .def_property_readonly("wheel", &wheelMotion,
                               "MOUSEWHEEL: the scroll as SDL's precise values (Vec2): x positive to the right, y\n"
                               "positive away from the user, fractions of a notch from precise devices.\n\n"
                               "Raises AttributeError for other event types.")
        .def_property_readonly("text", &inputText,
                               "TEXTINPUT: the text typed (str; bytes that are no UTF-8 are replaced by U+FFFD).\n\n"
                               "Raises AttributeError for other event types.");
}

void registerInputConstants(py::module_& m) {
    addConstants(m, std::begin(eventTypes), std::end(eventTypes));
    addConstants(m, std::begin(keys), std::end(keys));
    addConstants(m, std::begin(modifierBits), std::end(modifierBits));
    addConstants(m, std::begin(mouseButtonNumbers), std::end(mouseButtonNumbers));
}
