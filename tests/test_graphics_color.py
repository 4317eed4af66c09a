"""Color: constructors, channel properties, tuple views, equality, and their errors."""
import math
import re

import pytest

import omraengine as oe

# Pure data: no window, so no display.
pytestmark = pytest.mark.no_display

FORMAT = "Wrong format, please enter a RGB or RGBA hex color code (e.g. #FFFFFF or #FFFFFFFF)"
BOUNDS = "Parameter out of bounds, please enter float values between 0 and 1 or int values between 0 and 255"


def rgba(color):
    return (color.r, color.g, color.b, color.a)


@pytest.mark.parametrize("args, expected", [
    ((), (0, 0, 0, 0)),
    (("#40872d",), (64, 135, 45, 255)),
    (("#40872D",), (64, 135, 45, 255)),
    (("#40872d80",), (64, 135, 45, 128)),
    (("#00000000",), (0, 0, 0, 0)),
    # The standard base-16 conversion: a leading sign is accepted and only the low byte kept,
    # and a group stops at its first character that is not a hex digit.
    (("#-10000",), (255, 0, 0, 255)),
    (("#1g0000",), (1, 0, 0, 255)),
    ((1, 0, 0), (1, 0, 0, 255)),
    ((255, 0, 0, 0), (255, 0, 0, 0)),
    ((1.0, 0.5, 0.0), (255, 127, 0, 255)),
    ((0.999, 0.0, 0.0, 0.5), (254, 0, 0, 127)),
    ((1, 0.5, 0), (255, 127, 0, 255)),
    ((0.0, 0.0, 0.0, 0.0), (0, 0, 0, 0)),
    ((1.0, 1.0, 1.0, 1.0), (255, 255, 255, 255)),
], ids=repr)
def test_constructors(args, expected):
    assert rgba(oe.Color(*args)) == expected


@pytest.mark.parametrize("args, error, message", [
    (("40872d",), ValueError, FORMAT),
    (("#40872",), ValueError, FORMAT),
    (("#40872d8",), ValueError, FORMAT),
    (("#40872d80a",), ValueError, FORMAT),
    (("",), ValueError, FORMAT),
    (("#gg0000",), ValueError, "stoi"),
    (("#0000zz80",), ValueError, "stoi"),
    ((1.2, 0, 0), ValueError, BOUNDS),
    ((0.0, 0.0, 0.0, -0.1), ValueError, BOUNDS),
    ((300, 0, 0), ValueError, BOUNDS),
    ((-1, 0, 0, 0), ValueError, BOUNDS),
    ((math.nan, 0.0, 0.0), ValueError, BOUNDS),
    ((math.inf, 0.0, 0.0), ValueError, BOUNDS),
], ids=repr)
def test_constructor_errors(args, error, message):
    with pytest.raises(error) as raised:
        oe.Color(*args)
    assert str(raised.value) == message


@pytest.mark.parametrize("args", [("#FFFFFF", 1), (1, 2), (1, 2, 3, 4, 5), ((1, 2, 3),), ([1, 2, 3, 4],), (None,)], ids=repr)
def test_other_argument_lists_are_type_errors(args):
    with pytest.raises(TypeError, match=re.escape("__init__(): incompatible constructor arguments.")):
        oe.Color(*args)


class TestChannels:
    def test_byte_properties_read_and_write(self):
        color = oe.Color(1, 2, 3, 4)
        color.r, color.g, color.b, color.a = 10, 20, 30, 40
        assert rgba(color) == (10, 20, 30, 40)

    @pytest.mark.parametrize("value", [256, -1, 1.5, "1", None])
    @pytest.mark.parametrize("channel", ["r", "g", "b", "a"])
    def test_byte_properties_refuse_what_is_not_a_byte(self, channel, value):
        color = oe.Color(1, 2, 3, 4)
        with pytest.raises(TypeError, match=re.escape("(): incompatible function arguments.")):
            setattr(color, channel, value)
        assert rgba(color) == (1, 2, 3, 4)

    def test_float_properties_are_bytes_over_255(self):
        color = oe.Color(255, 0, 51, 128)
        assert color.rf == 1.0 and color.gf == 0.0
        assert color.bf == pytest.approx(0.2)
        assert color.af == pytest.approx(128 / 255)

    @pytest.mark.parametrize("value, byte", [(0.5, 127), (1.0, 255), (0.0, 0), (0.999, 254), (1, 255)])
    @pytest.mark.parametrize("channel", ["r", "g", "b", "a"])
    def test_float_properties_store_the_truncated_product(self, channel, value, byte):
        color = oe.Color()
        setattr(color, channel + "f", value)
        assert getattr(color, channel) == byte

    @pytest.mark.parametrize("value", [1.5, -0.01, math.nan, math.inf])
    @pytest.mark.parametrize("channel", ["rf", "gf", "bf", "af"])
    def test_float_properties_refuse_values_outside_the_unit_range(self, channel, value):
        color = oe.Color(1, 2, 3, 4)
        with pytest.raises(ValueError) as raised:
            setattr(color, channel, value)
        assert str(raised.value) == BOUNDS
        assert rgba(color) == (1, 2, 3, 4)


class TestTuples:
    def test_reading(self):
        color = oe.Color(255, 0, 51, 255)
        assert color.rgb == (255, 0, 51)
        assert color.rgba == (255, 0, 51, 255)
        assert color.rgbf == pytest.approx((1.0, 0.0, 0.2))
        assert color.rgbaf == pytest.approx((1.0, 0.0, 0.2, 1.0))
        assert isinstance(color.rgb, tuple) and isinstance(color.rgbaf, tuple)

    @pytest.mark.parametrize("name, value, expected", [
        ("rgb", (1, 2, 3), (1, 2, 3, 9)),
        ("rgbf", (1.0, 0.0, 0.2), (255, 0, 51, 9)),
        ("rgba", (1, 2, 3, 4), (1, 2, 3, 4)),
        ("rgbaf", (0.5, 0.5, 0.5, 0.5), (127, 127, 127, 127)),
    ])
    def test_writing_keeps_alpha_unless_given(self, name, value, expected):
        color = oe.Color(7, 8, 9, 9)
        setattr(color, name, value)
        assert rgba(color) == expected

    @pytest.mark.parametrize("name, value, error", [
        ("rgb", (1, 2), TypeError),
        ("rgb", (1, 2, 256), TypeError),
        ("rgba", (1, 2, 3), TypeError),
        ("rgba", (1.0, 2, 3, 4), TypeError),
        ("rgbf", (1.0, 2.0, 0.0), ValueError),
        ("rgbaf", (0.0, 0.0, 0.0, -1.0), ValueError),
    ])
    def test_writing_bad_tuples_changes_nothing(self, name, value, error):
        color = oe.Color(7, 8, 9, 10)
        with pytest.raises(error, match=re.escape(BOUNDS if error is ValueError else "(): incompatible function arguments.")):
            setattr(color, name, value)
        assert rgba(color) == (7, 8, 9, 10)


class TestEquality:
    def test_all_four_bytes_count(self):
        assert oe.Color() == oe.Color(0, 0, 0, 0)
        assert not (oe.Color(0, 0, 0) == oe.Color())
        assert oe.Color("#40872d") == oe.Color(64, 135, 45)
        assert oe.Color(1, 2, 3, 4) != oe.Color(1, 2, 3, 5)

    def test_other_types_are_not_equal(self):
        assert not (oe.Color() == (0, 0, 0, 0))
        assert oe.Color() != "#00000000"

    def test_colours_are_not_hashable(self):
        with pytest.raises(TypeError, match=re.escape("unhashable type: 'omraengine.Color'")):
            hash(oe.Color())
