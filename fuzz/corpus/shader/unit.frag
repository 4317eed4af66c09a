// Unit fragment: the sprite's texel, in two passes. The opaque pass (onlyOpaqueParts 1) draws
// opaque texels and player-colour texels with depth, like solid geometry; the blended pass draws
// the translucent texels (shadows, soft edges) over what is already there.
//
// Sprite sheets mark player-colour texels with alpha 0 and a non-zero red holding the colour
// index: they are shown in the asset's player colour, darker for higher indices within each group of
// eight. Shadow texels are translucent black and blend like any translucent texel.
in vec2 spriteCoord;
flat in int spriteLayer;
flat in vec2 layerSize;
flat in float light;
flat in float tooNear;

out vec4 fragColor;

uniform sampler2DArray spriteTexture;
uniform int onlyOpaqueParts;
uniform vec3 playerColor;

void main() {
    if (tooNear > 0.0) discard;
    // Sampling between texels mixes a player texel with its neighbours: read the index from the
    // nearest texel so the marker survives filtering.
    vec4 nearest = texelFetch(spriteTexture, ivec3(spriteCoord * layerSize, spriteLayer), 0);
    bool player = nearest.a == 0.0 && nearest.r > 0.0;
    // A player texel is opaque: the blended pass leaves it before sampling anything more.
    if (player && onlyOpaqueParts == 0) discard;
    vec4 texel;
    if (player) {
        float index = floor(nearest.r * 255.0 + 0.5);
        texel = vec4(playerColor * (1.0 - mod(index, 8.0) * 0.08), 1.0);
    } else {
        texel = texture(spriteTexture, vec3(spriteCoord, float(spriteLayer)));
    }
    bool opaque = texel.a >= 0.99;
    if (onlyOpaqueParts == 1 ? !opaque : (opaque || texel.a <= 0.0)) discard;
    fragColor = vec4(texel.rgb * light, texel.a);
}
