"""Vector value types Vec2 ... uVec4 and the module's vector functions."""
import math
import re

import pytest

import omraengine as oe
from omraengine import Vec2, Vec3, Vec4, iVec2, iVec3, iVec4, uVec2, uVec3, uVec4

# Pure data: no window, so no display.
pytestmark = pytest.mark.no_display

ALL_CLASSES = [Vec2, Vec3, Vec4, iVec2, iVec3, iVec4, uVec2, uVec3, uVec4]


def components(v):
    return tuple(getattr(v, name) for name in "xyzw" if hasattr(v, name))


class TestConstruction:
    @pytest.mark.parametrize("make, expected", [
        (lambda: Vec2(3), (3.0, 3.0)),
        (lambda: Vec2(1, 2.5), (1.0, 2.5)),
        (lambda: Vec3(1, Vec2(2, 3)), (1.0, 2.0, 3.0)),
        (lambda: Vec3(Vec2(1, 2), 3), (1.0, 2.0, 3.0)),
        (lambda: Vec3(1, 2, 3), (1.0, 2.0, 3.0)),
        (lambda: Vec4(7), (7.0,) * 4),
        (lambda: Vec4(1, 2, Vec2(3, 4)), (1.0, 2.0, 3.0, 4.0)),
        (lambda: Vec4(1, Vec2(2, 3), 4), (1.0, 2.0, 3.0, 4.0)),
        (lambda: Vec4(Vec2(1, 2), 3, 4), (1.0, 2.0, 3.0, 4.0)),
        (lambda: Vec4(Vec2(1, 2), Vec2(3, 4)), (1.0, 2.0, 3.0, 4.0)),
        (lambda: Vec4(1, Vec3(2, 3, 4)), (1.0, 2.0, 3.0, 4.0)),
        (lambda: Vec4(Vec3(1, 2, 3), 4), (1.0, 2.0, 3.0, 4.0)),
        (lambda: iVec4(iVec2(1, -2), iVec2(3, 4)), (1, -2, 3, 4)),
        (lambda: iVec2(-2147483648, 2147483647), (-2147483648, 2147483647)),
        (lambda: uVec3(uVec2(0, 4294967295), 5), (0, 4294967295, 5)),
    ])
    def test_overloads(self, make, expected):
        assert components(make()) == expected

    @pytest.mark.parametrize("make", [
        lambda: Vec2(),
        lambda: Vec2(Vec2(1, 2)),
        lambda: Vec2((1, 2)),
        lambda: Vec2([1, 2]),
        lambda: Vec2(1, 2, 3),
        lambda: Vec2(x=1, y=2),
        lambda: Vec3(iVec2(1, 2), 3),
        lambda: Vec4(Vec3(1, 2, 3), Vec2(1, 2)),
        lambda: iVec2(1.0, 2),
        lambda: iVec2(2147483648, 0),
        lambda: iVec2(Vec2(1, 2)),
        lambda: uVec2(-1, 0),
        lambda: uVec2(4294967296, 0),
        lambda: uVec2(1.5),
        lambda: Vec2("1", 2),
    ], ids=["none", "same-size", "tuple", "list", "too-many", "keywords", "cross-class", "no-overload",
            "int-float", "int-range", "int-from-float-vector", "uint-negative", "uint-range", "uint-float", "str"])
    def test_refused(self, make):
        with pytest.raises(TypeError, match=re.escape("__init__(): incompatible constructor arguments.")):
            make()

    def test_float_components_are_rounded_to_32_bits(self):
        v = Vec2(0.1, 0)
        assert v.x == 0.10000000149011612
        assert repr(v) == "vec2(0.100000, 0.000000)"


class TestComponents:
    def test_assignment_converts_and_stores(self):
        v = iVec3(1, 2, 3)
        v.z = -9
        assert components(v) == (1, 2, -9)
        f = Vec2(0, 0)
        f.y = 2
        assert f.y == 2.0 and isinstance(f.y, float)

    @pytest.mark.parametrize("vector, name, value", [
        (iVec2(1, 2), "x", 1.5),
        (uVec2(1, 2), "y", -1),
        (Vec2(1, 2), "x", "a"),
        (Vec2(1, 2), "x", None),
    ])
    def test_refused_assignment_keeps_the_value(self, vector, name, value):
        before = components(vector)
        with pytest.raises(TypeError, match=re.escape("(): incompatible function arguments.")):
            setattr(vector, name, value)
        assert components(vector) == before

    @pytest.mark.parametrize("cls, absent", [(Vec2, "z"), (iVec3, "w"), (uVec2, "w")])
    def test_missing_components_are_absent(self, cls, absent):
        assert not hasattr(cls(1), absent)


class TestRepr:
    @pytest.mark.parametrize("vector, text", [
        (Vec2(1, 2.5), "vec2(1.000000, 2.500000)"),
        (Vec3(-1, 0, 3), "vec3(-1.000000, 0.000000, 3.000000)"),
        (Vec4(1, 2, 3, 4), "vec4(1.000000, 2.000000, 3.000000, 4.000000)"),
        (iVec2(1, -2), "ivec2(1, -2)"),
        (iVec3(1, -2, 3), "ivec3(1, -2, 3)"),
        (iVec4(0, 0, 0, -1), "ivec4(0, 0, 0, -1)"),
        (uVec2(7, 8), "uvec2(7, 8)"),
        (uVec3(1, 2, 3), "uvec3(1, 2, 3)"),
        (uVec4(2147483648, 4294967295, 0, 1), "uvec4(-2147483648, -1, 0, 1)"),
    ])
    def test_text(self, vector, text):
        assert repr(vector) == text
        assert str(vector) == text


class TestArithmetic:
    def test_in_place_addition_changes_the_shared_object(self):
        a = Vec2(1, 2)
        b = a
        b += Vec2(1, 1)
        assert b is a
        assert repr(a) == "vec2(2.000000, 3.000000)"
        b = b + Vec2(1, 1)
        assert b is not a and repr(a) == "vec2(2.000000, 3.000000)"

    @pytest.mark.parametrize("op", ["-=", "*="])
    def test_other_in_place_operators_return_the_same_object(self, op):
        a = iVec2(5, 6)
        b = a
        exec(f"b {op} {'iVec2(1, 1)' if op == '-=' else '2'}")
        assert components(a) == ((4, 5) if op == "-=" else (10, 12))

    def test_vector_times_vector_in_place_rebinds(self):
        a = Vec2(1, 2)
        b = a
        b *= Vec2(3, 4)
        assert b is not a
        assert components(b) == (3.0, 8.0) and components(a) == (1.0, 2.0)

    def test_division_in_place_rebinds(self):
        a = Vec2(2, 4)
        b = a
        b /= 2
        assert b is not a and components(b) == (1.0, 2.0) and components(a) == (2.0, 4.0)

    @pytest.mark.parametrize("expression, expected", [
        (lambda: 2 * Vec2(1, 2), (2.0, 4.0)),
        (lambda: Vec2(1, 2) * 2, (2.0, 4.0)),
        (lambda: Vec2(1, 2) * Vec2(3, 4), (3.0, 8.0)),
        (lambda: Vec3(1, 2, 3) - Vec3(1, 1, 1), (0.0, 1.0, 2.0)),
        (lambda: uVec2(1, 1) - uVec2(2, 0), (4294967295, 1)),
        (lambda: iVec2(2147483647, 0) + iVec2(1, 0), (-2147483648, 0)),
        (lambda: iVec2(65536, 3) * 65536, (0, 196608)),
        (lambda: uVec2(4294967295, 2) * uVec2(2, 2), (4294967294, 4)),
    ])
    def test_results(self, expression, expected):
        assert components(expression()) == expected

    @pytest.mark.parametrize("expression, expected", [
        (lambda: iVec2(7, -7) / 2, (3, -3)),
        (lambda: iVec2(-7, 7) / -2, (3, -3)),
        (lambda: uVec2(7, 8) / 2, (3, 4)),
        (lambda: Vec2(1, 3) / 2, (0.5, 1.5)),
        (lambda: iVec2(-2147483648, 6) / -1, (-2147483648, -6)),
        (lambda: iVec3(-2147483648, -2147483648, 1) / 1, (-2147483648, -2147483648, 1)),
    ])
    def test_division(self, expression, expected):
        assert components(expression()) == expected

    def test_float_division_by_zero_follows_ieee(self):
        assert components(Vec2(1, -2) / 0) == (math.inf, -math.inf)
        assert all(math.isnan(c) for c in components(Vec2(0, 0) / 0))

    @pytest.mark.parametrize("vector", [iVec2(1, 2), iVec4(-2147483648, 0, 0, 0), uVec3(1, 2, 3)])
    def test_integer_division_by_zero_raises_and_leaves_the_vector(self, vector):
        before = components(vector)
        with pytest.raises(ZeroDivisionError, match="^integer vector division by zero$"):
            vector / 0
        assert components(vector) == before

    @pytest.mark.parametrize("expression", [
        lambda: Vec2(1, 2) + 1,
        lambda: iVec2(1, 2) * 1.5,
        lambda: Vec2(1, 2) + iVec2(1, 2),
        lambda: Vec2(1, 2) / Vec2(1, 2),
        lambda: 1 - Vec2(1, 2),
        lambda: -Vec2(1, 2),
        lambda: Vec2(1, 2)[0],
        lambda: len(Vec2(1, 2)),
        lambda: Vec2(1, 2) < Vec2(2, 3),
        lambda: uVec2(1, 2) * -1,
    ])
    def test_unsupported_operations_raise_type_error(self, expression):
        with pytest.raises(TypeError):
            expression()

    def test_refused_right_operand_returns_not_implemented(self):
        assert Vec2(1, 2).__add__(1) is NotImplemented
        assert Vec2(1, 2).__iadd__(iVec2(1, 1)) is NotImplemented


class TestEquality:
    @pytest.mark.parametrize("a, b, equal", [
        (Vec2(1, 2), Vec2(1, 2), True),
        (Vec2(1, 2), Vec2(1, 3), False),
        (Vec2(0.0, 1), Vec2(-0.0, 1), True),
        (Vec2(math.nan, 1), Vec2(math.nan, 1), False),
        (Vec2(1, 2), iVec2(1, 2), False),
        (iVec2(1, 2), (1, 2), False),
        (uVec2(1, 2), uVec2(1, 2), True),
    ])
    def test_equality(self, a, b, equal):
        assert (a == b) is equal
        assert (a != b) is (not equal)

    @pytest.mark.parametrize("cls", ALL_CLASSES)
    def test_unhashable(self, cls):
        with pytest.raises(TypeError, match=re.escape(f"unhashable type: 'omraengine.{cls.__name__}'")):
            {cls(1)}
        with pytest.raises(TypeError, match=re.escape(f"unhashable type: 'omraengine.{cls.__name__}'")):
            {cls(1): 0}


class TestFunctions:
    @pytest.mark.parametrize("call, expected", [
        (lambda: oe.length(Vec2(3, 4)), 5.0),
        (lambda: oe.length(Vec3(0, 3, 4)), 5.0),
        (lambda: oe.length(Vec4(1, 1, 1, 1)), 2.0),
        (lambda: oe.length2(Vec2(3, 4)), 25.0),
        (lambda: oe.distance(Vec2(1, 1), Vec2(4, 5)), 5.0),
        (lambda: oe.distance2(Vec3(0, 0, 0), Vec3(1, 2, 2)), 9.0),
        (lambda: oe.dot(Vec4(1, 2, 3, 4), Vec4(1, 1, 1, 1)), 10.0),
    ])
    def test_results(self, call, expected):
        assert call() == pytest.approx(expected)

    @pytest.mark.parametrize("call", [
        lambda: oe.length(iVec2(3, 4)),
        lambda: oe.dot(Vec2(1, 2), Vec3(1, 2, 3)),
        lambda: oe.distance(uVec2(1, 2), uVec2(1, 2)),
        lambda: oe.length((3, 4)),
        lambda: oe.orientedAngle(Vec3(1, 0, 0), Vec3(0, 1, 0)),
    ])
    def test_refused(self, call):
        with pytest.raises(TypeError, match=re.escape("(): incompatible function arguments.")):
            call()

    @pytest.mark.parametrize("args, expected", [
        ((Vec2(1, 0), Vec2(0, 1)), math.pi / 2),
        ((Vec2(0, 1), Vec2(1, 0)), -math.pi / 2),
        ((Vec2(1, 0), Vec2(-1, 0)), -math.pi),
        ((Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)), math.pi / 2),
        ((Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, -1)), -math.pi / 2),
        ((Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(1, 0, 0)), math.pi / 2),
        ((Vec2(2, 0), Vec2(3, 0)), 0.0),
    ])
    def test_oriented_angle(self, args, expected):
        assert oe.orientedAngle(*args) == pytest.approx(expected, abs=1e-6)

    def test_oriented_angle_of_identical_vectors_is_negative_zero(self):
        angle = oe.orientedAngle(Vec2(1, 0), Vec2(1, 0))
        assert angle == 0.0 and math.copysign(1.0, angle) == -1.0

    def test_normalize(self):
        v = Vec3(3, 0, 4)
        n = v.normalize()
        assert components(n) == pytest.approx((0.6, 0.0, 0.8))
        assert components(v) == (3.0, 0.0, 4.0)
        assert all(math.isnan(c) for c in components(Vec2(0, 0).normalize()))

    @pytest.mark.parametrize("cls", [iVec2, iVec3, iVec4, uVec2, uVec3, uVec4])
    def test_integer_classes_have_no_normalize(self, cls):
        assert not hasattr(cls(1), "normalize")
