// World overlay fragment: the vertex's colour, faded; a disc or a ring keeps only the ground
// between its radii: ringPoint is the place around its centre in outer radii, ringInner the
// inner radius in the same unit, negative for a shape that is not cut.
in vec4 vertexColor;
in vec2 ringPoint;
flat in float ringInner;
out vec4 fragColor;

void main() {
    if (ringInner >= 0.0) {
        float d = length(ringPoint);
        if (d > 1.0 || d < ringInner) discard;
    }
    fragColor = vertexColor;
}
