"""The scene in Arcade 3, without antialiasing and without vsync. STYLE "attributes" moves every
sprite through `center_x` / `center_y`, as Arcade's documentation shows; "numpy" writes the
positions into the sprite list's own position array at once (an internal of Arcade 3.3, the
fastest way a Python programmer finds)."""
import arcade
import numpy as np
import PIL.Image

import scene


def main():
    count, side, style = scene.arguments()
    width, height = scene.WINDOW
    window = arcade.Window(width, height, "peers", antialiasing=False, vsync=False)
    image = PIL.Image.frombytes("RGBA", (side, side), scene.sprite_rgba(side))
    texture = arcade.Texture(image)
    sprites = arcade.SpriteList(use_spatial_hash=False)
    xs, ys, vxs, vys = scene.start_state(count)
    for x, y in zip(xs, ys):
        sprites.append(arcade.Sprite(texture, center_x=x, center_y=y))
    velocities = list(zip(vxs, vys))
    vx, vy = np.array(vxs, dtype=np.float32), np.array(vys, dtype=np.float32)

    def move_attributes():
        for i, (sprite, (dx, dy)) in enumerate(zip(sprites, velocities)):
            if not 0 <= sprite.center_x + dx <= width:
                dx = -dx
            if not 0 <= sprite.center_y + dy <= height:
                dy = -dy
            velocities[i] = (dx, dy)
            sprite.center_x += dx
            sprite.center_y += dy

    def move_numpy():
        data = np.frombuffer(sprites._sprite_pos_angle_data, dtype=np.float32, count=4 * count).reshape(count, 4)
        x, y = data[:, 0], data[:, 1]
        vx[(x + vx < 0) | (x + vx > width)] *= -1
        vy[(y + vy < 0) | (y + vy > height)] *= -1
        x += vx
        y += vy
        sprites._sprite_pos_angle_changed = True

    move = move_numpy if style == "numpy" else move_attributes

    def frame():
        window.dispatch_events()
        window.clear()
        move()
        sprites.draw()
        window.flip()

    scene.report(scene.time_frames(frame))
    window.close()


if __name__ == "__main__":
    main()
