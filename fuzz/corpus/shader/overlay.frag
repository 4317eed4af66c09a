// World overlay fragment: the vertex's colour, faded.
in vec4 vertexColor;
out vec4 fragColor;

void main() {
    fragColor = vertexColor;
}
