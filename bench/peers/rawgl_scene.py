"""The engine's GL work and nothing else, in moderngl: the engine's unit shaders, 48 floats per
quad re-uploaded into fresh storage every frame, one indexed draw of all quads per pass, the
array texture and depth test the engine uses. STYLE "two-pass" draws the opaque pass and then
the blended pass, as the engine does for sprites with translucent texels; "one-pass" draws the
opaque pass alone, as the engine does for sprites opaque throughout. Both draw straight into the
window, the sprites in pixel space.

"ground-one-pass" and "ground-two-pass" do the whole frame the engine draws for engine_scene.py,
with the least CPU work around it: clear an off-screen frame buffer of the window's size (colour
and depth textures, as the engine's camera has), draw the default 64 x 64-cell ground through
the engine's terrain shaders (its vertex layout: six vertices of position, normal and colour per
cell, in 32 x 32-cell chunks, one multi-draw of the four chunks in vertex-colour mode), then the
sprites through the camera's view-projection and the billboard the engine turns them by, and
copy the frame buffer to the window before the swap. The ground and its index buffer are
uploaded once: the engine rebuilds them only when the terrain changes.

Usage: rawgl_scene.py COUNT SIDE STYLE [SCREENSHOT]; SCREENSHOT saves the window after one more
frame, as a PNG."""
import ctypes
import math
import os
import pathlib
import sys

os.environ.setdefault("PYGAME_HIDE_SUPPORT_PROMPT", "1")
import moderngl  # noqa: E402
import numpy as np  # noqa: E402
import pygame  # noqa: E402

import scene  # noqa: E402

ROOT = pathlib.Path(os.environ.get("OMRA_SOURCE_PATH") or pathlib.Path(__file__).resolve().parents[2])
SHADERS = ROOT / "shaders"
STYLES = ("one-pass", "two-pass", "ground-one-pass", "ground-two-pass")

# The engine scene's world (engine_scene.py, which this interpreter cannot import: it needs the
# engine): a flat ground of CELLS x CELLS cells, sprites of UNIT_SIZE_FACTOR world units per
# texel, and a camera straight above the ground's centre, as high as makes one world unit span
# PIXELS_PER_UNIT pixels of the window.
CELLS = 64
UNIT_SIZE_FACTOR = 0.05
PIXELS_PER_UNIT = 20
# What a default Heightmap and Camera hold: chunks of 32 x 32 cells, six vertices per cell, the
# default ground colour; a 45-degree field of view between planes at 1 and 1000.
CHUNK_CELLS = 32
CORNER_DX = (0, 1, 0, 0, 1, 1)
CORNER_DY = (0, 0, 1, 1, 0, 1)
GROUND_COLOR = (64, 135, 45, 255)
FOV_DEGREES, NEAR, FAR = 45.0, 1.0, 1000.0

GL_TRIANGLES = 0x0004
GL_UNSIGNED_INT = 0x1405
GL_COLOR_BUFFER_BIT = 0x4000
GL_NEAREST = 0x2600
GL_READ_FRAMEBUFFER = 0x8CA8
GL_DRAW_FRAMEBUFFER = 0x8CA9
GL_FRAMEBUFFER = 0x8D40


class RawCalls:
    """The two GL calls of the engine's frame that moderngl has no form of: the multi-draw the
    terrain draws its chunks with, and a colour-only frame buffer copy. Taken from the GLX
    library the context was made through, as moderngl takes its own."""

    def __init__(self):
        lib = ctypes.CDLL("libGL.so.1")
        lookup = lib.glXGetProcAddressARB
        lookup.restype = ctypes.c_void_p
        lookup.argtypes = [ctypes.c_char_p]

        def function(name, *arguments):
            address = lookup(name.encode())
            if not address:
                raise RuntimeError(f"no {name} in this GL")
            return ctypes.CFUNCTYPE(None, *arguments)(address)

        uint, sizei = ctypes.c_uint, ctypes.c_int
        self.use_program = function("glUseProgram", uint)
        self.bind_vertex_array = function("glBindVertexArray", uint)
        self.multi_draw_elements = function("glMultiDrawElements", uint, ctypes.POINTER(sizei), uint,
                                            ctypes.POINTER(ctypes.c_void_p), sizei)
        self.bind_framebuffer = function("glBindFramebuffer", uint, uint)
        self.blit_framebuffer = function("glBlitFramebuffer", *([ctypes.c_int] * 8), uint, uint)


# Matrices are built as they act on column vectors and sent transposed: GL reads them by columns.

def perspective(fov_degrees, aspect, near, far):
    """glm::perspectiveRH_NO."""
    f = 1 / math.tan(math.radians(fov_degrees) / 2)
    return np.array([[f / aspect, 0, 0, 0], [0, f, 0, 0],
                     [0, 0, -(far + near) / (far - near), -2 * far * near / (far - near)], [0, 0, -1, 0]])


def look_at(eye, centre, up):
    """glm::lookAtRH."""
    eye, centre, up = (np.array(v, dtype=float) for v in (eye, centre, up))
    f = centre - eye
    f /= np.linalg.norm(f)
    s = np.cross(f, up)
    s /= np.linalg.norm(s)
    u = np.cross(s, f)
    return np.array([[*s, -s @ eye], [*u, -u @ eye], [*-f, f @ eye], [0, 0, 0, 1]])


def rotation(angle, axis):
    """glm::rotate of the identity: `angle` radians counter-clockwise about `axis`."""
    a = np.array(axis, dtype=float) / np.linalg.norm(axis)
    c, s = math.cos(angle), math.sin(angle)
    cross = np.array([[0, -a[2], a[1]], [a[2], 0, -a[0]], [-a[1], a[0], 0]])
    m = np.eye(4)
    m[:3, :3] = c * np.eye(3) + s * cross + (1 - c) * np.outer(a, a)
    return m


def billboard(direction, up):
    """UnitManager::billboardMatrix: the quads turn about the vertical to face the camera (a
    camera looking straight down faces where its up vector points) and lean back by half its
    downward angle."""
    dx, dy, dz = direction
    facing = (dx, dy) if (dx, dy) != (0, 0) else ((-up[0], -up[1]) if dz > 0 else (up[0], up[1]))
    horizontal = math.hypot(*facing)
    toward = (-facing[0] / horizontal, -facing[1] / horizontal)
    yaw = math.acos(max(-1.0, min(1.0, toward[0])))
    yaw = yaw if toward[1] > 0 else -yaw
    tilt = (math.acos(max(-1.0, min(1.0, -dz))) - 1.5707964) / 2
    return rotation(yaw, (0, 0, 1)) @ rotation(tilt, (0, 1, 0))


def gl_matrix(m):
    return np.ascontiguousarray(m.T, dtype="f4").tobytes()


def ground_mesh(cells=CELLS):
    """The default Heightmap's vertex buffer (the blocks of positions, normals and colours, one
    after the other) and its chunks' (first index, index count), in the engine's mesh order:
    chunk by chunk, x-major within a chunk, six corners per cell. Flat ground: height 0, and
    every smooth normal points straight up."""
    xs, ys, chunks = [], [], []
    first = 0
    for i in range(0, cells, CHUNK_CELLS):
        for j in range(0, cells, CHUNK_CELLS):
            x, y = np.meshgrid(np.arange(i, min(i + CHUNK_CELLS, cells)), np.arange(j, min(j + CHUNK_CELLS, cells)),
                               indexing="ij")
            xs.append(x.ravel())
            ys.append(y.ravel())
            chunks.append((first, 6 * x.size))
            first += 6 * x.size
    a = (np.concatenate(xs)[:, None] + np.array(CORNER_DX)).ravel()
    b = (np.concatenate(ys)[:, None] + np.array(CORNER_DY)).ravel()
    vertices = a.size
    positions = np.stack([a, b, np.zeros(vertices)], axis=1)
    normals = np.tile([0.0, 0.0, 1.0], (vertices, 1))
    colors = np.tile(np.array(GROUND_COLOR) / 255, (vertices, 1))
    data = np.concatenate([positions.ravel(), normals.ravel(), colors.ravel()]).astype("f4")
    return data, vertices, chunks


def save_window(ctx, path, width, height):
    from PIL import Image
    rows = np.frombuffer(ctx.screen.read(viewport=(0, 0, width, height), components=4), "u1").reshape(height, width * 4)
    # GL reads rows bottom to top, PNG stores them top to bottom.
    Image.frombytes("RGBA", (width, height), rows[::-1].tobytes()).save(path)


def main():
    count, side, style = scene.arguments()
    if style not in STYLES:
        raise SystemExit(f"style {style!r}: expected one of {', '.join(STYLES)}")
    ground = style.startswith("ground-")
    screenshot = sys.argv[4] if len(sys.argv) > 4 else None
    width, height = scene.WINDOW
    pygame.init()
    pygame.display.gl_set_attribute(pygame.GL_CONTEXT_MAJOR_VERSION, 3)
    pygame.display.gl_set_attribute(pygame.GL_CONTEXT_MINOR_VERSION, 3)
    pygame.display.gl_set_attribute(pygame.GL_CONTEXT_PROFILE_MASK, pygame.GL_CONTEXT_PROFILE_CORE)
    pygame.display.set_mode((width, height), pygame.OPENGL | pygame.DOUBLEBUF, vsync=0)
    ctx = moderngl.create_context()
    program = ctx.program(vertex_shader="#version 330\n" + (SHADERS / "unit.vert").read_text(),
                          fragment_shader="#version 330\n" + (SHADERS / "unit.frag").read_text())
    if ground:
        # The engine scene's camera: straight down on the ground's centre, its up vector along y.
        eye = (CELLS / 2, CELLS / 2, height / PIXELS_PER_UNIT / (2 * math.tan(math.radians(FOV_DEGREES / 2))))
        direction, up = (0.0, 0.0, -1.0), (0.0, 1.0, 0.0)
        vp = gl_matrix(perspective(FOV_DEGREES, width / height, NEAR, FAR) @ look_at(eye, np.add(eye, direction), up))
        program["VP"].write(vp)
        program["MODEL"].write(gl_matrix(billboard(direction, up)))
        program["camPos"].value = eye
        # UnitManager's default: units nearer the camera than this are not drawn (none here).
        program["elementNearPlane"].value = 2.0
    else:
        # Pixels to clip space, the origin at the bottom-left corner.
        vp = np.array([[2 / width, 0, 0, 0], [0, 2 / height, 0, 0], [0, 0, 1, 0], [-1, -1, 0, 1]], dtype="f4")
        program["VP"].write(vp.tobytes())
        program["MODEL"].write(np.eye(4, dtype="f4").tobytes())
        program["camPos"].value = (0.0, 0.0, 1000.0)

    texture = ctx.texture_array((side, side, 1), 4, scene.sprite_rgba(side))
    texture.build_mipmaps(0, 3)
    texture.filter = (moderngl.LINEAR_MIPMAP_LINEAR, moderngl.LINEAR)

    # Structure-of-arrays blocks, as the engine lays them out: corner offsets, positions,
    # texture coordinates, layers, normals.
    half = side / 2
    if ground:
        # Unit::computeQuad for a whole-image sprite (hotspot at the middle of its bottom edge):
        # corners top right, top left, bottom left, bottom right in the quad's plane (y across,
        # z up), in world units; MODEL turns and leans them.
        w = side * UNIT_SIZE_FACTOR
        offsets = np.tile(np.array([0, w / 2, w, 0, -w / 2, w, 0, -w / 2, 0, 0, w / 2, 0], "f4"), count)
        tex = np.tile(np.array([1, 0, 0, 0, 0, 1, 1, 1], "f4"), count)
    else:
        offsets = np.tile(np.array([-half, -half, 0, half, -half, 0, half, half, 0, -half, half, 0], "f4"), count)
        tex = np.tile(np.array([0, 1, 1, 1, 1, 0, 0, 0], "f4"), count)
    layers = np.zeros(4 * count, "f4")
    normals = np.tile(np.array([0, 0, 1], "f4"), 4 * count)
    data = np.concatenate([offsets, np.zeros(12 * count, "f4"), tex, layers, normals])
    positions = data[12 * count:24 * count].reshape(count, 4, 3)
    vbo = ctx.buffer(reserve=data.nbytes, dynamic=True)
    quad = np.array([0, 1, 2, 0, 2, 3], "u4")
    indices = (np.arange(count, dtype="u4")[:, None] * 4 + quad).ravel()
    ibo = ctx.buffer(indices.tobytes())
    n = count
    vao = ctx.vertex_array(program, [
        (vbo, "3f /v", "cornerOffset"),
    ], index_buffer=ibo, index_element_size=4, skip_errors=True)
    # Every attribute in its own block of the one buffer: bound by offset.
    vao.bind(0, "f", vbo, "3f", offset=0)
    vao.bind(1, "f", vbo, "3f", offset=12 * n * 4)
    vao.bind(2, "f", vbo, "2f", offset=24 * n * 4)
    vao.bind(3, "f", vbo, "1f", offset=32 * n * 4)
    vao.bind(4, "f", vbo, "3f", offset=36 * n * 4)

    xs, ys, vxs, vys = scene.start_state(count)
    x, y = np.array(xs, "f4"), np.array(ys, "f4")
    vx, vy = np.array(vxs, "f4"), np.array(vys, "f4")
    ctx.enable(moderngl.DEPTH_TEST)
    ctx.depth_func = "<="
    passes = (1, 0) if style.endswith("two-pass") else (1,)

    if ground:
        raw = RawCalls()
        terrain = ctx.program(vertex_shader="#version 330\n" + (SHADERS / "heightmap.vert").read_text(),
                              fragment_shader="#version 330\n" + (SHADERS / "heightmap.frag").read_text())
        # What Heightmap::render sets for a terrain seen whole (no offset, lit): its cells have
        # no texture (id -1), so the draw is in vertex colours. Uniforms keep their values:
        # set once.
        terrain["MVP"].write(vp)
        terrain["originOffset"].value = (0.0, 0.0, 0.0)
        terrain["noNormal"].value = 0
        terrain["useColor"].value = 1
        mesh, vertices, chunks = ground_mesh()
        ground_vbo = ctx.buffer(mesh.tobytes())
        # Every cell has the one texture id, so each chunk's indices are its vertices in order.
        ground_ibo = ctx.buffer(np.arange(vertices, dtype="u4").tobytes())
        ground_vao = ctx.vertex_array(terrain, [(ground_vbo, "3f", "position")], index_buffer=ground_ibo,
                                      index_element_size=4, skip_errors=True)
        ground_vao.bind(0, "f", ground_vbo, "3f", offset=0)
        ground_vao.bind(1, "f", ground_vbo, "3f", offset=vertices * 12)
        ground_vao.bind(2, "f", ground_vbo, "4f", offset=vertices * 24)
        chunk_counts = (ctypes.c_int * len(chunks))(*(c for _, c in chunks))
        chunk_offsets = (ctypes.c_void_p * len(chunks))(*(4 * f for f, _ in chunks))
        # The camera's scene frame buffer: RGBA8 colour and 24-bit depth textures of the window's size.
        colour = ctx.texture((width, height), 4)
        depth = ctx.depth_texture((width, height))
        target = ctx.framebuffer(color_attachments=[colour], depth_attachment=depth)
        # The state the engine's window draws in: depth test as above, back faces culled.
        ctx.enable(moderngl.CULL_FACE)
        ctx.cull_face = "back"

    # Set for one frame after the measured ones when a screenshot is asked for.
    shooting = False

    def sprites():
        # New storage every frame, as the engine asks for: no wait on the last frame's draws.
        vbo.orphan(data.nbytes)
        vbo.write(data)
        texture.use(0)
        for opaque_only in passes:
            program["onlyOpaqueParts"].value = opaque_only
            if opaque_only:
                ctx.disable(moderngl.BLEND)
            else:
                ctx.enable(moderngl.BLEND)
                ctx.blend_func = moderngl.SRC_ALPHA, moderngl.ONE_MINUS_SRC_ALPHA
            vao.render(moderngl.TRIANGLES)

    def move():
        pygame.event.pump()
        vx[(x + vx < 0) | (x + vx > width)] *= -1
        vy[(y + vy < 0) | (y + vy > height)] *= -1
        x[:] += vx
        y[:] += vy

    def frame():
        move()
        positions[:, :, 0] = x[:, None]
        positions[:, :, 1] = y[:, None]
        ctx.clear(64 / 255, 135 / 255, 45 / 255, 1.0, depth=1.0)
        sprites()
        if screenshot and shooting:
            save_window(ctx, screenshot, width, height)
        pygame.display.flip()

    # The window's pixels, moved to the same place on the ground the engine's camera shows there.
    world_x = CELLS / 2 - width / 2 / PIXELS_PER_UNIT
    world_y = CELLS / 2 - height / 2 / PIXELS_PER_UNIT

    def ground_frame():
        move()
        positions[:, :, 0] = (world_x + x / PIXELS_PER_UNIT)[:, None]
        positions[:, :, 1] = (world_y + y / PIXELS_PER_UNIT)[:, None]
        target.use()
        target.clear(0.0, 0.0, 0.0, 0.0, depth=1.0)
        raw.use_program(terrain.glo)
        raw.bind_vertex_array(ground_vao.glo)
        raw.multi_draw_elements(GL_TRIANGLES, chunk_counts, GL_UNSIGNED_INT, chunk_offsets, len(chunks))
        sprites()
        raw.bind_framebuffer(GL_READ_FRAMEBUFFER, target.glo)
        raw.bind_framebuffer(GL_DRAW_FRAMEBUFFER, 0)
        raw.blit_framebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST)
        raw.bind_framebuffer(GL_FRAMEBUFFER, 0)
        if screenshot and shooting:
            save_window(ctx, screenshot, width, height)
        pygame.display.flip()

    run = ground_frame if ground else frame
    samples = scene.time_frames(run)
    if screenshot:
        shooting = True
        run()
    scene.report(samples)
    pygame.quit()


if __name__ == "__main__":
    main()
