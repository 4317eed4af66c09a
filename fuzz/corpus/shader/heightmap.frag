// Terrain fragment: the vertex colour (useColor 1) or the cell's texture, in the light worked out
// per vertex.
in float light;
in vec4 vertexColor;
in vec2 texCoord;

out vec4 fragColor;

uniform int useColor;
uniform sampler2D terrainTexture;

void main() {
    vec4 base = useColor == 1 ? vertexColor : texture(terrainTexture, texCoord);
    fragColor = vec4(base.rgb * light, base.a);
}
