// Script classes Vec2 ... uVec4 over the GLM vector types, and the module's vector functions.
//
// Scripts see the GLM types themselves: no wrapper type, no conversion from sequences and none
// between the nine classes. Integer arithmetic wraps around at 32 bits, as GLM's does on the
// machines we target, but it is done on unsigned values so that signed overflow stays defined.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include <glm/glm.hpp>
#include <glm/gtx/norm.hpp>
#include <glm/gtx/string_cast.hpp>
#include <glm/gtx/vector_angle.hpp>

#include "script/registration.h"

namespace {

// One alias covers the nine script classes: N is the number of components, S the scalar type.
// defaultp is GLM's default precision, so Vector<2, float> is the very type glm::vec2 and values
// pass to engine functions without conversion.
template <glm::length_t N, typename S>
using Vector = glm::vec<N, S, glm::defaultp>;

// The sum of two integers is taken modulo 2^32: 2147483647 + 1 gives -2147483648 for a signed S,
// and 4294967295 + 1 gives 0 for an unsigned one.
template <typename S>
S wrappingAdd(S a, S b) {
    // The branch is chosen at compile time, so floats never pass through the unsigned casts, which
    // would cut off their fractions.
    if constexpr (std::is_integral_v<S>) return static_cast<S>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
    else return a + b;
}

// Wraps below as well as above: 0 - 1 is 4294967295 for an unsigned S, and -2147483648 - 1 is
// 2147483647 for a signed one. divide() also uses it to negate.
template <typename S>
S wrappingSub(S a, S b) {
    if constexpr (std::is_integral_v<S>) return static_cast<S>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
    else return a - b;
}

// The low 32 bits of a product are the same for signed and unsigned factors, so the casts change
// no result that fits. One that does not fit wraps: 50000 * 50000 = 2500000000 becomes -1794967296
// when S is signed.
template <typename S>
S wrappingMul(S a, S b) {
    if constexpr (std::is_integral_v<S>) return static_cast<S>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
    else return a * b;
}

// Integer division truncates toward zero. The one signed quotient that does not fit, the
// smallest value divided by -1, wraps around to itself like every other overflow here.
template <typename S>
S divide(S a, S b) {
    // Restricted to signed integers: for an unsigned S the test against -1 would match 4294967295,
    // and 5 / 4294967295 would come out as 4294967291 instead of 0.
    if constexpr (std::is_signed_v<S> && std::is_integral_v<S>) {
        // Dividing by -1 is a negation, done here by subtraction from 0: 7 gives -7, and
        // -2147483648 gives itself, where the plain division would be undefined and can trap the
        // processor.
        if (b == -1) return wrappingSub<S>(0, a);
    }
    // An integer b must not be 0 here; __truediv__ sees to that by calling refuseZeroDivisor
    // first. -7 / 2 gives -3, not the -4 of Python's floor division.
    return a / b;
}

// The shared loop behind the arithmetic operators. The result is a separate vector and the
// operands are only read, so the in-place operators may assign it to their own left operand, even
// for v += v.
template <glm::length_t N, typename S, typename Op>
Vector<N, S> componentWise(const Vector<N, S>& a, const Vector<N, S>& b, Op op) {
    // GLM may leave this uninitialised; the loop below writes each of the N components.
    Vector<N, S> result;
    for (glm::length_t i = 0; i < N; ++i) result[i] = op(a[i], b[i]);
    return result;
}

// Spreads the scalar over a vector and reuses componentWise: (2, 3) with 4 under wrappingMul gives
// (8, 12). The scalar is the right operand of `op`, which matters for divide.
template <glm::length_t N, typename S, typename Op>
Vector<N, S> withScalar(const Vector<N, S>& a, S s, Op op) {
    return componentWise<N, S>(a, Vector<N, S>(s), op);
}

// Without this check an integer division by 0 would be undefined behaviour and could end the whole
// process instead of raising in the script. For floats the body is empty, and the division yields
// infinities or NaN.
template <typename S>
void refuseZeroDivisor(S divisor) {
    if constexpr (std::is_integral_v<S>) {
        if (divisor == 0) {
            // pybind11 has no C++ exception of its own for ZeroDivisionError, so the Python error
            // is set first and error_already_set then carries it back to the interpreter.
            PyErr_SetString(PyExc_ZeroDivisionError, "integer vector division by zero");
            throw py::error_already_set();
        }
    }
}

// Registers one overload for each way to cut N components into scalars and shorter vectors.
// pybind11 tells them apart by argument count and type. There is no constructor without arguments,
// and a part with another scalar type, such as an iVec2 given to Vec3, raises TypeError.
template <glm::length_t N, typename S, typename Class>
void defineConstructors(Class& cls) {
    using V2 = Vector<2, S>;
    using V3 = Vector<3, S>;
    using V = Vector<N, S>;
    // Components are given one by one or as shorter vectors of the same scalar type, in order.
    constexpr const char* fromParts = "A vector from its components in order; shorter vectors give several at once.";
    // Vec3(2.0) gives (2, 2, 2).
    cls.def(py::init([](S s) { return V(s); }), py::arg("s"), py::pos_only(), "A vector with every component equal to s.");
    if constexpr (N == 2) {
        cls.def(py::init([](S x, S y) { return V(x, y); }), py::arg("x"), py::arg("y"), py::pos_only(), fromParts);
    } else if constexpr (N == 3) {
        // Three components split as 1+2, 2+1 or 1+1+1: Vec3(1.0, Vec2(2.0, 3.0)) gives (1, 2, 3).
        cls.def(py::init([](S x, const V2& yz) { return V(x, yz); }), py::arg("x"), py::arg("yz"), py::pos_only(), fromParts);
        cls.def(py::init([](const V2& xy, S z) { return V(xy, z); }), py::arg("xy"), py::arg("z"), py::pos_only(), fromParts);
        cls.def(py::init([](S x, S y, S z) { return V(x, y, z); }), py::arg("x"), py::arg("y"), py::arg("z"), py::pos_only(),
                fromParts);
    } else {
        // Four components have seven splits, from 1+1+2 down to four scalars. The 2+2 one suits
        // rectangles: iVec4(iVec2(10, 20), iVec2(30, 40)) has its corner at (10, 20) and a size of
        // 30 by 40.
        cls.def(py::init([](S x, S y, const V2& zw) { return V(x, y, zw); }), py::arg("x"), py::arg("y"), py::arg("zw"),
                py::pos_only(), fromParts);
        cls.def(py::init([](S x, const V2& yz, S w) { return V(x, yz, w); }), py::arg("x"), py::arg("yz"), py::arg("w"),
                py::pos_only(), fromParts);
        cls.def(py::init([](const V2& xy, S z, S w) { return V(xy, z, w); }), py::arg("xy"), py::arg("z"), py::arg("w"),
                py::pos_only(), fromParts);
        cls.def(py::init([](const V2& xy, const V2& zw) { return V(xy, zw); }), py::arg("xy"), py::arg("zw"), py::pos_only(),
                fromParts);
        cls.def(py::init([](S x, const V3& yzw) { return V(x, yzw); }), py::arg("x"), py::arg("yzw"), py::pos_only(), fromParts);
        cls.def(py::init([](const V3& xyz, S w) { return V(xyz, w); }), py::arg("xyz"), py::arg("w"), py::pos_only(), fromParts);
        cls.def(py::init([](S x, S y, S z, S w) { return V(x, y, z, w); }), py::arg("x"), py::arg("y"), py::arg("z"), py::arg("w"),
                py::pos_only(), fromParts);
    }
}

// Gives the class its first N names as read-write properties, so a Vec2 has no z.
template <glm::length_t N, typename S, typename Class>
void defineComponents(Class& cls) {
    using V = Vector<N, S>;
    static const char* const names[] = {"x", "y", "z", "w"};
    static const char* const docs[] = {"The first component.", "The second component.", "The third component.", "The fourth component."};
    // Each lambda captures `i` by value and keeps its own index; a reference would dangle once the
    // loop is over. Assigned values must fit S: setting x of a uVec2 to -1 raises TypeError, since
    // only arithmetic wraps around.
    for (glm::length_t i = 0; i < N; ++i) {
        cls.def_property(
            names[i], [i](const V& v) { return v[i]; }, [i](V& v, S value) { v[i] = value; }, docs[i]);
    }
}

// py::is_operator makes an operator return NotImplemented when its operand does not fit, instead
// of raising. Python then tries the other operand and decides itself: Vec2 + iVec2 ends in
// TypeError, while Vec2 == iVec2 is simply False.
template <glm::length_t N, typename S, typename Class>
void defineOperators(Class& cls) {
    using V = Vector<N, S>;
    cls.def("__repr__", [](const V& v) { return glm::to_string(v); }, "GLM's text of the vector, e.g. vec2(1.000000, 2.000000).");
    // Exact comparison without a tolerance, so a float vector with a NaN component is not even
    // equal to itself. Python derives != from this method.
    cls.def("__eq__", [](const V& a, const V& b) { return a == b; }, py::is_operator(), "Whether every component is equal.");
    cls.def("__add__", [](const V& a, const V& b) { return componentWise<N, S>(a, b, wrappingAdd<S>); }, py::is_operator(),
            "Component-wise sum (integers wrap around at 32 bits).");
    cls.def("__sub__", [](const V& a, const V& b) { return componentWise<N, S>(a, b, wrappingSub<S>); }, py::is_operator(),
            "Component-wise difference (integers wrap around at 32 bits).");
    cls.def("__mul__", [](const V& a, const V& b) { return componentWise<N, S>(a, b, wrappingMul<S>); }, py::is_operator(),
            "Component-wise product (integers wrap around at 32 bits).");
    // Second overload of the name: it is reached when the right operand is not a vector of the
    // same class. An integer vector takes no float scalar, so iVec2 * 1.5 raises TypeError.
    cls.def("__mul__", [](const V& a, S s) { return withScalar<N, S>(a, s, wrappingMul<S>); }, py::is_operator(),
            "Every component times the scalar s.");
    // Serves 2 * v, where Python's int or float declines first. Factors commute even when the
    // product wraps, so the vector can stay on the left.
    cls.def("__rmul__", [](const V& a, S s) { return withScalar<N, S>(a, s, wrappingMul<S>); }, py::is_operator(),
            "Every component times the scalar s.");
    cls.def("__truediv__", [](const V& a, S s) {
        // One check is enough, since the same scalar divides every component. There is no in-place
        // division: v /= 2 goes through this method and binds the name to a new vector, while
        // other references keep the old one.
        refuseZeroDivisor(s);
        return withScalar<N, S>(a, s, divide<S>);
    }, py::is_operator(), "Every component divided by the scalar s (integers truncate toward zero).\n\n"
                          "Raises ZeroDivisionError for an integer vector divided by 0; floats follow IEEE rules.");
    // In-place operators change the left operand and hand back that very object, so every
    // reference to it sees the change.
    cls.def("__iadd__", [](py::object self, const V& b) {
        // The cast to a reference reaches the vector inside the Python object; a value here would
        // be a copy, and the script's vector would stay as it was.
        V& a = self.cast<V&>();
        a = componentWise<N, S>(a, b, wrappingAdd<S>);
        return self;
    }, py::is_operator(), "Add b to this very vector, in place.");
    cls.def("__isub__", [](py::object self, const V& b) {
        V& a = self.cast<V&>();
        a = componentWise<N, S>(a, b, wrappingSub<S>);
        return self;
    }, py::is_operator(), "Subtract b from this very vector, in place.");
    // Takes a scalar only. For v *= w with a vector w, Python falls back on __mul__ and binds v to
    // a new vector, so other references to the old one see no change.
    cls.def("__imul__", [](py::object self, S s) {
        V& a = self.cast<V&>();
        a = withScalar<N, S>(a, s, wrappingMul<S>);
        return self;
    }, py::is_operator(), "Multiply this very vector by the scalar s, in place.");
    // glm::normalize accepts floating-point vectors only, so the integer classes would not compile
    // with it. (3, 4) gives (0.6, 0.8).
    if constexpr (std::is_floating_point_v<S>) {
        cls.def("normalize", [](const V& v) { return glm::normalize(v); },
                "A new vector of length 1 in the same direction; a zero vector gives NaN components.");
    }
}

// Builds one script class from a component count and a scalar type, so a change here reaches all
// nine. The three helpers share nothing but `cls`.
template <glm::length_t N, typename S>
void registerVector(py::module_& m, const char* name, const char* doc) {
    py::class_<Vector<N, S>> cls(m, name, doc);
    defineConstructors<N, S>(cls);
    defineComponents<N, S>(cls);
    defineOperators<N, S>(cls);
    // Vectors are mutable: a hash would change under a dictionary's feet.
    cls.attr("__hash__") = py::none();
    // Pickled as their components, so that a game's own records holding vectors can be saved.
    cls.def(py::pickle(
        [](const Vector<N, S>& v) {
            // A tuple of plain Python numbers is the saved form. The copy module uses the same
            // pair of functions, so copy.copy(v) gives an independent vector.
            py::tuple components(N);
            for (glm::length_t i = 0; i < N; ++i) components[static_cast<std::size_t>(i)] = v[i];
            return components;
        },
        [](const py::tuple& components) {
            // The length is checked before any element is read: a state of three values loaded
            // into a Vec2 raises "A pickled vector of 2 components holds 3".
            if (components.size() != static_cast<std::size_t>(N))
                throw py::value_error("A pickled vector of " + std::to_string(N) + " components holds " + std::to_string(components.size()));
            Vector<N, S> v;
            // The cast raises for an element that is not a number or does not fit S, so no
            // half-filled vector reaches the script.
            for (glm::length_t i = 0; i < N; ++i) v[i] = components[static_cast<std::size_t>(i)].cast<S>();
            return v;
        }));
}

// Adds the overloads for one vector length. They exist for float vectors only; as nothing converts
// an iVec2 to a Vec2, length(iVec2(3, 4)) raises TypeError.
template <glm::length_t N>
void registerFloatFunctions(py::module_& m) {
    using V = Vector<N, float>;
    m.def("length", [](const V& v) { return glm::length(v); }, py::arg("v"), py::pos_only(), "The length of v.");
    // Saves the square root, which is enough for comparing lengths: (3, 4) gives 25 where length
    // gives 5. A threshold must then be squared too.
    m.def("length2", [](const V& v) { return glm::length2(v); }, py::arg("v"), py::pos_only(), "The squared length of v.");
    m.def("distance", [](const V& a, const V& b) { return glm::distance(a, b); }, py::arg("a"), py::arg("b"), py::pos_only(),
          "The distance between the points a and b.");
    m.def("distance2", [](const V& a, const V& b) { return glm::distance2(a, b); }, py::arg("a"), py::arg("b"), py::pos_only(),
          "The squared distance between the points a and b.");
    m.def("dot", [](const V& a, const V& b) { return glm::dot(a, b); }, py::arg("a"), py::arg("b"), py::pos_only(),
          "The dot product of a and b.");
}

// Signed angle from x to y, with the sign of the z component of their cross product. A cross
// product of exactly zero (parallel, opposite or zero vectors) gives the negative angle.
float orientedAngle2D(const glm::vec2& x, const glm::vec2& y) {
    // Rounding can lift the dot product of two unit vectors slightly above 1, where acos returns
    // NaN; the clamp prevents that. The inputs are not normalised here, so other lengths give a
    // wrong angle.
    const float angle = std::acos(glm::clamp(glm::dot(x, y), -1.0f, 1.0f));
    // For x = (1, 0) and y = (0, 1) this is 1 * 1 - 0 * 0 = 1, so the result is +pi/2; with the
    // two swapped it is -1 and the result is -pi/2.
    const float partialCross = x.x * y.y - y.x * x.y;
    // The comparison is strict: (1, 0) and (-1, 0) have a cross product of 0 and give -pi, not pi.
    return partialCross > 0.0f ? angle : -angle;
}

}  // namespace

// Adds free functions to the module, not methods. The overloads differ in vector class, or in
// argument count for orientedAngle, so at most one of them fits a given call.
void registerVectorFunctions(py::module_& m) {
    // Overloads of one name are registered together, so that pybind11 tries them in this order.
    registerFloatFunctions<2>(m);
    registerFloatFunctions<3>(m);
    registerFloatFunctions<4>(m);
    m.def("orientedAngle", &orientedAngle2D, py::arg("x"), py::arg("y"), py::pos_only(),
          "Signed angle in radians from the unit vector x to the unit vector y (Vec2), positive\n"
          "counter-clockwise; parallel or opposite vectors give the negative angle.");
    // In three dimensions "counter-clockwise" depends on the side one looks from, so the caller
    // supplies `ref` to settle the sign. The lambda picks the vec3 form of GLM's overloaded
    // template.
    m.def("orientedAngle", [](const glm::vec3& x, const glm::vec3& y, const glm::vec3& ref) {
        return glm::orientedAngle(x, y, ref);
    },
          py::arg("x"), py::arg("y"), py::arg("ref"), py::pos_only(),
          "Signed angle in radians from the unit vector x to the unit vector y (Vec3), positive when\n"
          "their cross product points along ref.");
}

// Shorter vectors come before longer ones of the same scalar type, so that the constructor
// signatures of Vec3 and Vec4 can name Vec2. This must run before registerWindow, whose default
// window rectangle is a glm::ivec4 that pybind11 converts to a script object at registration.
void registerVectorTypes(py::module_& m) {
    registerVector<2, float>(m, "Vec2", "A mutable vector of 2 32-bit floats (x, y): positions and sizes in world units or pixels.");
    registerVector<3, float>(m, "Vec3", "A mutable vector of 3 32-bit floats (x, y, z): world positions and directions, z up.");
    registerVector<4, float>(m, "Vec4", "A mutable vector of 4 32-bit floats (x, y, z, w): rectangles, RGBA colours.");
    // These are the classes that pixel arguments such as a window size or a selection rectangle
    // expect; passing a Vec2 or a tuple there is refused.
    registerVector<2, std::int32_t>(m, "iVec2", "A mutable vector of 2 32-bit signed integers (x, y): pixels, cell counts.");
    registerVector<3, std::int32_t>(m, "iVec3", "A mutable vector of 3 32-bit signed integers (x, y, z).");
    registerVector<4, std::int32_t>(m, "iVec4", "A mutable vector of 4 32-bit signed integers: rectangles (x, y, width, height) in pixels.");
    // Components from 0 to 4294967295; a negative number is refused by the constructors, while a
    // subtraction below 0 wraps around.
    registerVector<2, std::uint32_t>(m, "uVec2", "A mutable vector of 2 32-bit unsigned integers (x, y).");
    registerVector<3, std::uint32_t>(m, "uVec3", "A mutable vector of 3 32-bit unsigned integers (x, y, z).");
    registerVector<4, std::uint32_t>(m, "uVec4", "A mutable vector of 4 32-bit unsigned integers (x, y, z, w).");
}
