// Writes a depth d in [0, 1] as four bytes (R, G, B, A) such that
//     d = A/255 + B/255 * 2^-8 + G/255 * 2^-16 + R/255 * 2^-24,
// which is (A * 2^24 + B * 2^16 + G * 2^8 + R) / (255 * 2^24): one 32-bit integer, A its top byte.
in vec2 texCoord;

out vec4 fragColor;

uniform sampler2D depthTexture;

void main() {
    float depth = clamp(texture(depthTexture, texCoord).r, 0.0, 1.0);
    uint encoded = uint(depth * 4278190080.0 + 0.5);
    if (depth >= 1.0) encoded = 4278190080u;
    fragColor = vec4(float(encoded & 255u), float((encoded >> 8) & 255u), float((encoded >> 16) & 255u),
                     float(encoded >> 24)) / 255.0;
}
