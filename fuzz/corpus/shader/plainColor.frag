// One colour for the whole primitive.
out vec4 fragColor;

uniform vec4 color;

void main() {
    fragColor = color;
}
