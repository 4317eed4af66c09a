// Unit fragment: the sprite's texel, in two passes. The opaque pass (onlyOpaqueParts 1) draws
// opaque texels and player-colour texels with depth, like solid geometry; the blended pass draws
// the translucent texels (shadows, soft edges) over what is already there.
//
// Sprite sheets mark player-colour texels with alpha 0 and a non-zero red holding the colour
// index: they are shown in the asset's player colour, darker for higher indices within each group of
// eight. Shadow texels are translucent black and blend like any translucent texel.
in vec3 spriteCoord;
in vec3 groundNormal;
in float tooNear;

out vec4 fragColor;

uniform sampler2DArray spriteTexture;
uniform int onlyOpaqueParts;
uniform vec3 playerColor;

const vec3 toSun = vec3(-0.4, -0.25, 0.88);
const float ambient = 0.7;
const float diffuse = 0.3;

void main() {
    if (tooNear > 0.0) discard;
    // Sampling between texels mixes a player texel with its neighbours: read the index from the
    // nearest texel so the marker survives filtering.
    vec4 nearest = texelFetch(spriteTexture, ivec3(spriteCoord.xy * vec2(textureSize(spriteTexture, 0).xy), int(spriteCoord.z + 0.5)), 0);
    bool player = nearest.a == 0.0 && nearest.r > 0.0;
    // A player texel is opaque: the blended pass leaves it before sampling anything more.
    if (player && onlyOpaqueParts == 0) discard;
    vec4 texel;
    if (player) {
        float index = floor(nearest.r * 255.0 + 0.5);
        texel = vec4(playerColor * (1.0 - mod(index, 8.0) * 0.08), 1.0);
    } else {
        texel = texture(spriteTexture, spriteCoord);
    }
    bool opaque = texel.a >= 0.99;
    if (onlyOpaqueParts == 1 ? !opaque : (opaque || texel.a <= 0.0)) discard;

    // Sprites are drawn lit from the front; the ground under them shades them a little, so a
    // unit on a slope facing away from the sun looks like it stands in its shade.
    float len = length(groundNormal);
    vec3 n = len > 1e-6 ? groundNormal / len : vec3(0.0, 0.0, 1.0);
    vec3 sun = normalize(toSun);
    float light = (ambient + diffuse * max(dot(n, sun), 0.0)) / (ambient + diffuse * sun.z);
    fragColor = vec4(texel.rgb * light, texel.a);
}
