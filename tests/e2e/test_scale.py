"""At a desktop scale of 2 the face is drawn at the screen's own resolution, from pictures made
at twice the size, not from the designed ones doubled."""

import harness

ONE_COLOUR_LIMIT = 0.70


def blocks_of_one_colour(picture, left, top, size):
    """The share of the aligned 2×2 blocks wholly inside the face's circle that are one colour."""
    centre = size / 2
    radius = size / 2 - 4
    uniform = total = 0
    for y in range(top - top % 2, top + size, 2):
        for x in range(left - left % 2, left + size, 2):
            corners = ((x, y), (x + 1, y), (x, y + 1), (x + 1, y + 1))
            if any(
                (cx - left + 0.5 - centre) ** 2 + (cy - top + 0.5 - centre) ** 2 > radius**2
                for cx, cy in corners
            ):
                continue
            total += 1
            uniform += len({picture.pixel(cx, cy) for cx, cy in corners}) == 1
    return uniform / total


def test_at_scale_2_the_face_has_detail_finer_than_its_pixels(binary):
    with harness.Session(binary) as session:
        session.write_settings("[MainWindow]\nLeft=100\nTop=80\n")
        app = session.start_tunelet(env={"QT_SCALE_FACTOR": "2"})
        window = app.wait_for_window("Tunelet 2.02")
        geometry = session.window_geometry(window)
        assert (geometry["X"], geometry["Y"], geometry["WIDTH"]) == (200, 160, 300), geometry
        picture = session.screenshot()
        share = blocks_of_one_colour(picture, 200, 160, 300)
        print(f"aligned 2x2 blocks of one colour inside the face: {share:.1%}")
        assert share <= ONE_COLOUR_LIMIT, f"{share:.1%} of the blocks are one colour"


if __name__ == "__main__":
    harness.main([test_at_scale_2_the_face_has_detail_finer_than_its_pixels])
