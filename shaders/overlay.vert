// World overlay vertex: a ground point moved by a pixel offset (markers keep their size on the
// screen), or a screen pixel drawn over the scene. Shapes with a lifetime fade linearly to
// transparent as simulated time `now` (seconds) reaches their expiry. A disc or a ring passes on
// where the vertex lies around its centre, for the fragments to cut it out.
layout(location = 0) in vec3 world;
layout(location = 1) in vec2 pixel;
layout(location = 2) in vec4 color;
layout(location = 3) in vec2 fade;
layout(location = 4) in float screen;
layout(location = 5) in vec3 ring;

uniform mat4 MVP;
uniform vec2 viewport;
uniform float now;

out vec4 vertexColor;
out vec2 ringPoint;
flat out float ringInner;

void main() {
    vec2 toDevice = 2.0 / viewport;
    if (screen > 0.5) {
        // In front of everything the depth buffer holds, inside the near plane.
        gl_Position = vec4(pixel.x * toDevice.x - 1.0, 1.0 - pixel.y * toDevice.y, -0.9999, 1.0);
    } else {
        vec4 clip = MVP * vec4(world, 1.0);
        clip.xy += vec2(pixel.x, -pixel.y) * toDevice * clip.w;
        gl_Position = clip;
    }
    float alpha = fade.y > 0.0 ? clamp((fade.x - now) / fade.y, 0.0, 1.0) : 1.0;
    vertexColor = vec4(color.rgb, color.a * alpha);
    ringPoint = ring.xy;
    ringInner = ring.z;
}
