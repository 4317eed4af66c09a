// World overlay fragment: the vertex's colour, faded; a disc or a ring keeps only the ground
// between its radii (ringCut = centre, inner, outer; a negative outer radius cuts nothing).
in vec4 vertexColor;
in vec2 groundPoint;
flat in vec4 ringCut;
out vec4 fragColor;

void main() {
    if (ringCut.w >= 0.0) {
        float d = distance(groundPoint, ringCut.xy);
        if (d > ringCut.w || d < ringCut.z) discard;
    }
    fragColor = vertexColor;
}
